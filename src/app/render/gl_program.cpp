/*
 * Turns GLSL source into a linked program and failures into readable text. Program::build compiles
 * both stages, links them and swaps the result in only once everything has worked, so a failed
 * rebuild leaves the previous program usable.
 */
#include "app/render/gl_program.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace pw::gl {

namespace {
// Returns 0 on failure, with the stage and the driver's log in `error`; the failed shader is
// deleted here, so the caller has nothing to release.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so data() is a valid empty string even when the driver reports
        // a log length of 0.
        std::vector<char> log(std::size_t(std::max(len, 1)));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

Program::~Program() {
    if (m_id) glDeleteProgram(m_id);
}

bool Program::build(const char* vs, const char* fs, std::string& error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return false;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // While attached to p the shaders are only marked for deletion; they go away with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(std::size_t(std::max(len, 1)));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(p);
        return false;
    }
    if (m_id) glDeleteProgram(m_id);
    m_id = p;
    return true;
}

// A lone GL_INVALID_OPERATION, for example, comes back as "GL error 0x0502".
std::string takeError() {
    std::string first;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        if (first.empty()) first = "GL error 0x" + [e] {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%04x", unsigned(e));
            return std::string(buf);
        }();
    return first;
}

}  // namespace pw::gl
