// A compiled and linked GLSL program, with the reason when it does not build.
#pragma once
#include <epoxy/gl.h>

#include <string>

namespace pw::gl {

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // False with `error` set when a stage does not compile or the program does not link.
    bool build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void use() const { glUseProgram(m_id); }
    GLint uniform(const char* name) const { return glGetUniformLocation(m_id, name); }
    GLuint id() const { return m_id; }

private:
    GLuint m_id = 0;
};

// The first OpenGL error since the last call, as text ("" when none); clears the queue.
std::string takeError();

}  // namespace pw::gl
