#pragma once
// OpenGL for the display's own sources: the 1.1 interface linked directly and
// the later entry points loaded from the context once the window is open.

#include <GL/gl.h>
#include <GL/glext.h>

namespace CDisplay::gl {

// Texture name bound for untextured drawing (the id -1 as unsigned).
inline constexpr GLuint no_texture = 0xFFFFFFFFu;

extern PFNGLGENBUFFERSPROC GenBuffers;
extern PFNGLBINDBUFFERPROC BindBuffer;
extern PFNGLBUFFERDATAPROC BufferData;
extern PFNGLBUFFERSUBDATAPROC BufferSubData;
extern PFNGLDELETEBUFFERSPROC DeleteBuffers;
extern PFNGLDRAWRANGEELEMENTSPROC DrawRangeElements;

// Fetches the entry points above for the current context; false (and all of
// them null) when one is missing.
bool load_entry_points();
// True when the entry points above were loaded.
bool have_buffers();
void forget_entry_points();

// Major and minor number at the start of a GL_VERSION string such as
// "4.5 (Compatibility Profile) Mesa 22.3.6"; false when it does not start so.
bool parse_version(const char* text, int* major, int* minor);
// True when `name` is one whole space-separated token of `list`.
bool has_token(const char* list, const char* name);

// Binds the "no texture" name.
inline void unbind_texture() { glBindTexture(GL_TEXTURE_2D, no_texture); }
// ALPHA and ADD set their blend function; any other value leaves it.
void set_blend(int blend);
inline void alpha_blend() { glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

}  // namespace CDisplay::gl
