#pragma once
// Counts the calls the game makes into OpenGL. The test program is linked
// with the entry points below wrapped (-Wl,--wrap=...): every call from the
// game library goes through a counter before it reaches the driver. Without
// a context the driver ignores calls silently, so only the count can show
// that headless code kept away from OpenGL.
//
// Wrapped: glBegin, glBindTexture, glBlendFunc, glClear, glColor4f,
// glDeleteTextures, glEnable, glGenTextures, glLineWidth, glMatrixMode,
// glPolygonMode, glPushMatrix, glTexImage2D, glTranslatef, glViewport.
// Every drawing and texture routine calls at least one of them.

namespace testkit {

// Calls to the wrapped entry points since the program started.
long gl_calls();

}  // namespace testkit
