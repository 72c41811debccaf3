#include "platform/core/json_text.h"

#include <new>
#include <vector>

namespace pw {

namespace {

using Json = nlohmann::json;

// Builds the document with nlohmann's own DOM builder and keeps track of where it is, so an
// error names the value it happened in.
class PathTrackingSax {
public:
    explicit PathTrackingSax(Json& root) : m_dom(root, /*allow_exceptions=*/false) {}

    bool null() { return value() && m_dom.null(); }
    bool boolean(bool v) { return value() && m_dom.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return value() && m_dom.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return value() && m_dom.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return value() && m_dom.number_float(v, s); }
    bool string(Json::string_t& v) { return value() && m_dom.string(v); }
    bool binary(Json::binary_t& v) { return value() && m_dom.binary(v); }
    bool start_object(std::size_t n) {
        if (!value() || !m_dom.start_object(n)) return false;
        m_frames.push_back({false, 0, {}});
        return true;
    }
    bool key(Json::string_t& k) {
        m_frames.back().key = k;
        return m_dom.key(k);
    }
    bool end_object() {
        m_frames.pop_back();
        return m_dom.end_object();
    }
    bool start_array(std::size_t n) {
        if (!value() || !m_dom.start_array(n)) return false;
        m_frames.push_back({true, 0, {}});
        return true;
    }
    bool end_array() {
        m_frames.pop_back();
        return m_dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        m_reason = e.what();
        m_failed = true;
        return false;
    }

    bool failed() const { return m_failed; }
    const std::string& reason() const { return m_reason; }

    // The value being read: every open container's entry, the innermost one not yet counted.
    std::string path() const {
        std::string out;
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            const Frame& f = m_frames[i];
            const bool innermost = i + 1 == m_frames.size();
            out += '/';
            if (f.array) out += std::to_string(innermost ? f.count : f.count - 1);
            else out += escape(f.key);
        }
        return out.empty() ? "/" : out;
    }

private:
    struct Frame {
        bool array;
        std::size_t count;  // entries of an array begun so far
        std::string key;    // the last key of an object
    };

    bool value() {
        if (!m_frames.empty() && m_frames.back().array) ++m_frames.back().count;
        return true;
    }
    static std::string escape(const std::string& k) {
        std::string out;
        for (char c : k) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
        return out;
    }

    nlohmann::detail::json_sax_dom_parser<Json> m_dom;
    std::vector<Frame> m_frames;
    std::string m_reason;
    bool m_failed = false;
};

}  // namespace

std::optional<Json> parseJson(std::string_view text, JsonProblem& problem) {
    // Sound text, by far the common case, is parsed once without tracking where the parser is;
    // only text that fails is parsed again to name the place.
    try {
        Json doc = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
        if (!doc.is_discarded()) return doc;
    } catch (const Json::exception&) {
    } catch (const std::bad_alloc&) {
    }
    Json root;
    PathTrackingSax sax(root);
    try {
        const bool ok = Json::sax_parse(text.begin(), text.end(), &sax, Json::input_format_t::json,
                                        /*strict=*/true, /*ignore_comments=*/true);
        if (ok && !sax.failed()) return root;
        problem.path = sax.path();
        problem.reason = "not valid JSON: " + (sax.reason().empty() ? std::string("the parser stopped") : sax.reason());
    } catch (const Json::exception& e) {
        problem.path = sax.path();
        problem.reason = std::string("not valid JSON: ") + e.what();
    } catch (const std::bad_alloc&) {
        problem.path = sax.path();
        problem.reason = "not valid JSON: too large to hold in memory";
    }
    return std::nullopt;
}

}  // namespace pw
