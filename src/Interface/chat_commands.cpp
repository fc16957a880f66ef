// The chat line's commands. Ordinary text comes back unchanged and goes out
// as chat; a line starting with "/" is a command, answered with a reply
// starting with "/" that the caller shows in the message log.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "Entities/bot.hpp"
#include "Entities/level.hpp"
#include "Entities/player.hpp"
#include "Interface/interface.hpp"
#include "Interface/menus.hpp"
#include "Netplay/net_internal.hpp"
#include "Netplay/netplay.hpp"
#include "global.hpp"

namespace menus {

namespace {

// The rest of s from position `from` on; empty when s is shorter.
std::string tail(const std::string& s, std::size_t from) { return from < s.size() ? s.substr(from) : std::string(); }

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The text starts with a decimal number (white space and a sign before it
// allowed, as string2int reads it).
bool starts_with_number(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
}

// Tells the clients, and gives the same words back as the reply.
std::string announce(const std::string& text) {
    CNetplay::sendChatMsg(0, text);
    return "/" + text;
}

// The match starts again on the level now loaded, for every client too.
void restart_match() {
    global::level.reset();
    global::level.reset_time();
    global::game_state = global::GAME;
    CNetplay::clear_queues();
    CNetplay::serverSend(0, CNetplay::NET_LEVEL_CHANGE);
    CNetplay::syncAllForAll();
}

std::string change_map(const std::string& msg) {
    if (msg.size() <= 5) return "/Wrong map name.";
    const std::string name = tail(msg, 5);
    if (!level_name_fit(name)) return "/Wrong map name.";
    // The old level stays when the new one cannot be read.
    if (!std::ifstream("levels/" + name + ".lev").is_open()) return "/Could not open map.";
    if (name.size() > static_cast<std::size_t>(CNetplay::name_chars))
        std::printf("The map name '%s' is longer than %d characters: clients receive it cut short.\n", name.c_str(),
                    CNetplay::name_chars);
    if (global::level.load(name) == -1) return "/Could not open map.";
    restart_match();
    return announce("Map changed.");
}

std::string suicide() {
    for (CPlayer* p : {global::local_players[0], global::splitscreen ? global::local_players[1] : nullptr})
        if (p != nullptr && !p->waiting_for_spawn) p->damage(200, global::ROCKET, 0, p);
    return "/You commited suicide.";
}

std::string set_ai(const std::string& msg) {
    const std::string arg = msg.size() > 4 ? msg.substr(4, 1) : std::string();
    if (!starts_with_number(arg)) return "/AI level stays at " + CInput::int2string(global::bot_level) + ".";
    global::bot_level = CInput::string2int(arg);
    for (CPlayerWrap& w : global::players)
        if (w.active && w.local_bot)
            if (auto* bot = dynamic_cast<CBot*>(w.player)) bot->set_level(global::bot_level);
    return announce("AI level changed to " + arg);
}

std::string set_frags(const std::string& msg) {
    const std::string arg = tail(msg, 7);
    const int n = starts_with_number(arg) ? CInput::string2int(arg) : 0;
    if (n < 1 || n > 127) return "/Frag limit stays at " + CInput::int2string(global::frag_limit) + ".";
    global::frag_limit = n;
    CNetplay::serverSend(0, CNetplay::NET_FRAG_LIMIT);
    return announce("Frag limit changed to " + arg);
}

}  // namespace

std::string parse_msg(std::string msg) {
    if (!starts_with(msg, "/")) return msg;
    if (msg == "/help") {
        for (const char* line : {"'/restart' restarts the match", "'/map <name>' changes the map",
                                 "'/frags <number>' changes the score goal", "'/kick <name>' kicks a player",
                                 "'/addbot' adds a new bot", "'/AI <0-3>' sets the bot AI level",
                                 "'/die' commits suicide"})
            global::message_log.add(line);
        return "/'/help' displays this message";
    }
    if (!CNetplay::is_server()) return "/You must be the host to run this command.";

    std::lock_guard<std::recursive_mutex> lock(CNetplay::net_lock);
    if (msg == "/restart") {
        restart_match();
        return announce("Game restarted.");
    }
    if (starts_with(msg, "/map")) return change_map(msg);
    if (msg == "/addbot") return CNetplay::addBot() == 0 ? announce("Bot added.") : "/The server is full";
    if (msg == "/die") return suicide();
    if (starts_with(msg, "/kick")) {
        const std::string name = tail(msg, 6);
        return CNetplay::kickPlayer(name) == 0 ? announce("Kicked " + name) : "/Couldn't kick " + name;
    }
    if (starts_with(msg, "/AI")) return set_ai(msg);
    if (starts_with(msg, "/frags")) return set_frags(msg);
    if (msg == "/gimmeload") {
        if (global::local_players[0] != nullptr) global::local_players[0]->secondary.ammo = 100;
        return "/Ammunition refilled!!";
    }
    return "/Unknown command: " + msg;
}

}  // namespace menus
