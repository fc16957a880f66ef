/*
 * Defines a counting wrapper for each OpenGL entry point listed at the end; it adds one to a
 * shared counter and then passes its arguments on unchanged, so drawing still happens. Nothing
 * resets the counter, so a test takes one reading before the code it checks and compares it with
 * one taken after.
 */
#include "gl_calls.hpp"

#include <GL/gl.h>

namespace {

// Not atomic: the count is exact only while the wrapped calls come from a single thread.
long calls = 0;

}  // namespace

namespace testkit {

long gl_calls() { return calls; }

}  // namespace testkit

// The linker sends the game's calls of glX to __wrap_glX and makes the
// driver's own glX reachable as __real_glX.
#define ZENTROVA_COUNT_GL(name, params, args) \
    extern "C" void __real_##name params;     \
    extern "C" void __wrap_##name params {    \
        ++calls;                              \
        __real_##name args;                   \
    }

// A name added here needs its own --wrap option, or its __real_ symbol stays undefined at link
// time.
ZENTROVA_COUNT_GL(glBegin, (GLenum mode), (mode))
ZENTROVA_COUNT_GL(glBindTexture, (GLenum target, GLuint texture), (target, texture))
ZENTROVA_COUNT_GL(glBlendFunc, (GLenum s, GLenum d), (s, d))
ZENTROVA_COUNT_GL(glClear, (GLbitfield mask), (mask))
ZENTROVA_COUNT_GL(glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
ZENTROVA_COUNT_GL(glDeleteTextures, (GLsizei n, const GLuint* ids), (n, ids))
ZENTROVA_COUNT_GL(glEnable, (GLenum cap), (cap))
ZENTROVA_COUNT_GL(glGenTextures, (GLsizei n, GLuint* ids), (n, ids))
ZENTROVA_COUNT_GL(glLineWidth, (GLfloat w), (w))
ZENTROVA_COUNT_GL(glMatrixMode, (GLenum mode), (mode))
ZENTROVA_COUNT_GL(glPolygonMode, (GLenum face, GLenum mode), (face, mode))
ZENTROVA_COUNT_GL(glPushMatrix, (), ())
ZENTROVA_COUNT_GL(glTexImage2D,
                  (GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                   GLenum format, GLenum type, const void* pixels),
                  (target, level, internal, w, h, border, format, type, pixels))
ZENTROVA_COUNT_GL(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))
ZENTROVA_COUNT_GL(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))
