// The level vertex buffer: one static buffer of tile meshes drawn through an
// identity index buffer.

#include <cstdio>
#include <vector>

#include "Graphics/gl_api.hpp"
#include "Graphics/graphics.hpp"

namespace CDisplay {

// Tile vertices are appended to one buffer and later drawn by range. init_vbo has to run first,
// since it creates the buffers and sets the vertex layout that render_vbo relies on without
// setting it again. load_into_vbo then writes at vbo_offset, a count of bytes, not vertices, and
// render_vbo picks ranges by vertex number.
unsigned int vboID = 0;
unsigned int iboID = 0;
int vbo_offset = 0;

namespace {

bool buffers_ready() { return has_window() && gl::have_buffers() && vboID != 0; }

}  // namespace

void init_vbo() {
    // Deletes the buffers of an earlier call and rewinds the offset, so calling this again leaks
    // nothing.
    close_vbo();
    if (!has_window() || !gl::have_buffers()) return;
    gl::GenBuffers(1, &vboID);
    gl::GenBuffers(1, &iboID);
    // 32-bit indices reach every vertex the buffer holds.
    std::vector<GLuint> indices(vbo_vertices);
    for (int i = 0; i < vbo_vertices; ++i) indices[i] = static_cast<GLuint>(i);
    static_assert(vbo_vertices * sizeof(GLuint) <= ibo_bytes, "indices must fit the index buffer");

    gl::BindBuffer(GL_ARRAY_BUFFER, vboID);
    gl::BufferData(GL_ARRAY_BUFFER, vbo_bytes, nullptr, GL_STATIC_DRAW);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboID);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, ibo_bytes, nullptr, GL_STATIC_DRAW);
    gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, indices.size() * sizeof(GLuint), indices.data());

    glEnableClientState(GL_VERTEX_ARRAY);
    // With a buffer bound to GL_ARRAY_BUFFER, the pointer arguments are byte offsets into it, so
    // vboID must be bound before this. Texture coordinates start at byte 8, after two 4-byte
    // floats.
    glVertexPointer(2, GL_FLOAT, sizeof(VertexGL), reinterpret_cast<const void*>(0));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, sizeof(VertexGL), reinterpret_cast<const void*>(8));
}

void load_into_vbo(const VertexGL* vertices, int size) {
    if (!vertices || size <= 0) return;
    const int room = (vbo_bytes - vbo_offset) / static_cast<int>(sizeof(VertexGL));
    // What does not fit is dropped from the end: with room for 10, a call with 12 loads the first
    // 10 and reports 2.
    const int n = size < room ? size : room;
    if (n < size)
        std::printf("Vertex buffer full: %d of %d vertices not loaded\n", size - n, size);
    if (n <= 0) return;
    if (buffers_ready()) {
        gl::BindBuffer(GL_ARRAY_BUFFER, vboID);
        gl::BufferSubData(GL_ARRAY_BUFFER, vbo_offset, static_cast<GLsizeiptr>(n) * sizeof(VertexGL),
                          vertices);
    }
    // Advances even when no buffers exist; vbo_holds still answers false then, because it checks
    // buffers_ready.
    vbo_offset += n * static_cast<int>(sizeof(VertexGL));
}

void render_vbo(unsigned int tex, int start, int /*end*/, int num, float layer) {
    if (!buffers_ready() || num <= 0) return;
    // Subtracting keeps start + num from overflowing, and a num above vbo_vertices makes the right
    // side negative, which rejects every start.
    if (start < 0 || start > vbo_vertices - num) {
        std::printf("Vertex range %d+%d is outside the vertex buffer\n", start, num);
        return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, layer);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindTexture(GL_TEXTURE_2D, tex);
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, iboID);
    // The range is the vertices actually drawn, whatever `end` the caller passed.
    gl::DrawRangeElements(GL_QUADS, static_cast<GLuint>(start), static_cast<GLuint>(start + num - 1), num,
                          GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<size_t>(start) * sizeof(GLuint)));
    gl::unbind_texture();
    glPopMatrix();
}

bool vbo_holds(int vertices) {
    return buffers_ready() && vertices >= 0 && vertices <= vbo_vertices &&
           vbo_offset >= vertices * static_cast<int>(sizeof(VertexGL));
}

// Only rewinds: the old vertices stay in the buffer until later loads overwrite them.
void reset_vbo() { vbo_offset = 0; }

void close_vbo() {
    vbo_offset = 0;
    if (buffers_ready()) {
        if (vboID) gl::DeleteBuffers(1, &vboID);
        if (iboID) gl::DeleteBuffers(1, &iboID);
    }
    // Cleared even when nothing could be deleted, so buffers_ready is false until init_vbo runs
    // again.
    vboID = 0;
    iboID = 0;
}

}  // namespace CDisplay
