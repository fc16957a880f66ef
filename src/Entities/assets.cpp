/*
 * Spells out, as plain data, which font, image and sound files exist and under which keys; nothing
 * is opened or loaded here. The texture and sound lists are written per folder in a short form,
 * and add_folder expands each entry into a CAsset row with a full path, so the order of the lists
 * is the order of the finished table. The fonts and the extra images live in function-local
 * statics, built at the first call and shared by reference, while the asset table is built anew
 * for its caller.
 */
#include "Entities/assets.hpp"

namespace {

// Rows of one folder: "key" alone means the file is the key plus the
// extension, "key=file" names the file explicitly.
void add_folder(std::vector<CAsset>& rows, const std::string& folder, const char* ext, int type,
                std::initializer_list<const char*> entries) {
    // Rows are appended in the order written and nothing looks for duplicates, so a key given
    // twice for one type would simply yield two rows.
    for (const char* entry : entries) {
        const std::string e = entry;
        const auto eq = e.find('=');
        // With folder "gfx/", "smoke" becomes key "smoke" and file "gfx/smoke.png", while
        // "flame=flameexp.png" becomes key "flame" and file "gfx/flameexp.png". An explicit name
        // must bring its own extension, since ext is added only to the short form. The folder must
        // end in a slash because the parts are joined as they stand.
        if (eq == std::string::npos)
            rows.emplace_back(folder + e + ext, e, type);
        else
            rows.emplace_back(folder + e.substr(eq + 1), e.substr(0, eq), type);
    }
}

}  // namespace

const std::vector<CFontRow>& font_table() {
    // The number in a key is not always the size loaded: "sans35" is 30 points and "title20" is
    // 23. Change the size in the last column and leave the key, which is what the program asks
    // for.
    static const std::vector<CFontRow> fonts = {
        {"mono15", "gfx/mono.ttf", 18},         {"sans50", "gfx/sans_light.ttf", 50},
        {"sans40", "gfx/sans_light.ttf", 40},   {"sans35", "gfx/sans_light.ttf", 30},
        {"sans30", "gfx/sans_light.ttf", 25},   {"sans20", "gfx/sans_regular.ttf", 18},
        {"sans10", "gfx/sans_light.ttf", 10},   {"title10", "gfx/title.ttf", 11},
        {"title12", "gfx/title.ttf", 12},       {"title20", "gfx/title.ttf", 23},
        {"title30", "gfx/title.ttf", 30},       {"title50", "gfx/title.ttf", 50},
        {"title60", "gfx/title.ttf", 60},
    };
    return fonts;
}

std::vector<CAsset> make_asset_table() {
    std::vector<CAsset> rows;
    // 138 textures and 65 sounds. This is only a capacity: a longer table still works, at the cost
    // of a reallocation.
    rows.reserve(203);
    add_folder(rows, "gfx/", ".png", GFX,
               {"particle", "smoke", "white_smoke", "explode", "crosshair", "flame=flameexp.png",
                "bullet", "box=standard.png", "exhaust", "rocket_flame", "missile", "light",
                "plasma", "nail", "block", "healthbar", "namebar", "heat", "ammo", "plasmaanim",
                "plasmablast", "mine", "minebg", "mineover", "shock", "blob", "laser", "laserfrag",
                "spawn", "boost", "key", "backdrop=back.png", "health", "healthmain", "healthbg",
                "chat=chatbg.png", "hud=hudright.png", "heatover=heatoverlay.png",
                "heatback=heatbackground.png", "speedbar", "weaponmenu",
                "range=weaponbutton.png", "rangehover=weaponbuttonhighlight.png", "spawnbutton",
                "spawnbuttonhover=spawnbuttonhighlight.png", "scorebg=scoreboardbg.png",
                "scoretop=scoreboardtop.png", "scorebottom=scoreboardbottom.png", "overlay",
                "disc", "idle", "bounceanim", "disc_shot", "disc_blast",
                "disc_part1=discpart.png", "disc_part2=discpart2.png", "healer", "got_hit",
                "spark", "empty", "charger", "stat", "sling=slingpart.png", "exp_sling",
                "explode_pos"});
    add_folder(rows, "gfx/gibs/", ".png", GFX, {"gib1", "gib2", "gib3", "gib4", "gib5", "gib6"});
    // The ship pictures here take the suffix "_backdrop" because the plain keys "ship0" to "ship7"
    // belong to the textures of gfx/ships/.
    add_folder(rows, "gfx/gui/", ".png", GFX,
               {"bottom_back=bottombackground.png", "top_back=topbackground.png",
                "left_border=leftborder.png", "right_border=rightborder.png",
                "bg_ships=bgships.png", "logo", "brelux", "apply", "back", "next",
                "checkbox=textbutton.png", "textbox=textbutton_wide.png",
                "textbox_active=textbutton_wide_active.png", "cornerscore", "tooltip",
                "tabhighlight", "ship0_backdrop=ship0.png", "ship1_backdrop=ship1.png",
                "ship2_backdrop=ship2.png", "ship3_backdrop=ship3.png", "ship4_backdrop=ship4.png",
                "ship5_backdrop=ship5.png", "ship6_backdrop=ship6.png",
                "ship7_backdrop=ship7.png"});
    add_folder(rows, "gfx/char/", ".png", GFX,
               {"char0", "char1", "char2", "char3", "char4", "char5", "char6", "char7"});
    // The suffix "_icon" keeps these keys apart from textures such as "laser", "plasma" and
    // "sling" in the first list.
    add_folder(rows, "gfx/icons/", ".png", GFX,
               {"rocket_icon=rocket.png", "bolt_icon=bolt.png", "bio_icon=bio.png",
                "mine_icon=mine.png", "machinegun_icon=machinegun.png", "laser_icon=laser.png",
                "plasma_icon=plasma.png", "repair_icon=repair.png",
                "rebounder_icon=rebounder.png", "discharger_icon=discharger.png",
                "sling_icon=sling.png"});
    add_folder(rows, "gfx/ships/", ".png", GFX,
               {"ship0", "ship0shadow", "ship0shadow2", "ship1", "ship1shadow", "ship1shadow2",
                "ship2", "ship2shadow", "ship2shadow2", "ship3", "ship3shadow", "ship3shadow2",
                "ship4", "ship4shadow", "ship4shadow2", "ship5", "ship5shadow", "ship5shadow2",
                "ship6", "ship6shadow", "ship6shadow2", "ship7", "ship7shadow", "ship7shadow2"});
    // Some keys, such as "plasma", "spawn" and "disc_shot", name both a texture and a sound, so a
    // key identifies a row only together with its type. The sounds stay behind the textures to
    // keep the load order.
    add_folder(rows, "sfx/", ".ogg", SFX,
               {"plasma", "lasers", "hit_lasers", "rocket", "ckm", "exp_player", "exp_rocket",
                "exp_plasma", "overheat", "load_rocket", "pickup", "engine0", "engine1",
                "engine2", "engine3", "engine4", "engine5", "engine6", "engine7", "bolt_hit",
                "ric5", "rocket_fly", "exhaust0", "exhaust1", "exhaust2", "exhaust3", "exhaust4",
                "exhaust5", "exhaust6", "exhaust7", "down", "mine_exp=shockdest.ogg",
                "mine_plant", "goofire", "noammo", "click", "click_back", "hover", "bolt",
                "spawn", "boost0", "boost1", "boost2", "boost3", "boost4", "boost5", "boost6",
                "boost7", "heal", "depleted", "msg", "arm", "disc_bounce", "disc_shot",
                "disc_exp", "disc_fly", "hit_indicator", "grind", "bounce", "discharger",
                "discharger_over", "discharger_charge", "sling", "exp_sling",
                "exp_sling_small"});
    return rows;
}

const std::vector<std::string>& extra_image_files() {
    // "gfx/logo.png" is not the table's "logo", whose file is "gfx/gui/logo.png".
    static const std::vector<std::string> files = {"gfx/splash.png", "gfx/logo.png",
                                                   "gfx/floors.png", "gfx/walls.png"};
    return files;
}
