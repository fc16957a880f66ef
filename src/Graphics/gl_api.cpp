/*
 * Looks up the OpenGL functions newer than 1.1 by name at run time, and reads version and
 * extension strings. The function pointers are shared state: after load_entry_points either all
 * are set or all are null. It needs a current context, so it runs after the video mode is set;
 * closing the display clears the pointers again.
 */
#include "Graphics/gl_api.hpp"

#include <SDL.h>

#include <cctype>
#include <cstring>

#include "Graphics/draw_types.hpp"

namespace CDisplay::gl {

PFNGLGENBUFFERSPROC GenBuffers = nullptr;
PFNGLBINDBUFFERPROC BindBuffer = nullptr;
PFNGLBUFFERDATAPROC BufferData = nullptr;
PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements = nullptr;

namespace {

template <typename F>
bool fetch(F& fn, const char* name) {
    fn = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
    return fn != nullptr;
}

}  // namespace

bool load_entry_points() {
    bool ok = fetch(GenBuffers, "glGenBuffers");
    ok = fetch(BindBuffer, "glBindBuffer") && ok;
    ok = fetch(BufferData, "glBufferData") && ok;
    ok = fetch(BufferSubData, "glBufferSubData") && ok;
    ok = fetch(DeleteBuffers, "glDeleteBuffers") && ok;
    ok = fetch(DrawRangeElements, "glDrawRangeElements") && ok;
    if (!ok) forget_entry_points();
    return ok;
}

// One pointer can speak for all six because a partial load is cleared.
bool have_buffers() { return GenBuffers != nullptr; }

void forget_entry_points() {
    GenBuffers = nullptr;
    BindBuffer = nullptr;
    BufferData = nullptr;
    BufferSubData = nullptr;
    DeleteBuffers = nullptr;
    DrawRangeElements = nullptr;
}

bool parse_version(const char* text, int* major, int* minor) {
    if (!text || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    int a = 0;
    const char* p = text;
    // Digits beyond the cap are skipped but still consumed, so the int cannot overflow: 1234567
    // reads as 123456. The outputs are written only once both numbers have parsed.
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (a < 100000) a = a * 10 + (*p - '0');
    if (*p != '.' || !std::isdigit(static_cast<unsigned char>(p[1]))) return false;
    ++p;
    int b = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        if (b < 100000) b = b * 10 + (*p - '0');
    *major = a;
    *minor = b;
    return true;
}

bool has_token(const char* list, const char* name) {
    if (!list || !name || !*name) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool starts = p == list || *(p - 1) == ' ';
        // A match inside a longer name does not count: looking for GL_foo in "GL_foo_bar GL_foo"
        // rejects the first hit, which is followed by an underscore, and accepts the second.
        const bool ends = p[n] == '\0' || p[n] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

void set_blend(int blend) {
    if (blend == ALPHA)
        alpha_blend();
    else if (blend == ADD)
        glBlendFunc(GL_ONE, GL_ONE);
}

}  // namespace CDisplay::gl
