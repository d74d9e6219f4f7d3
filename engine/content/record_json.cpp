/*
 * Turns a record into one line of JSON and back through its reflect function, which lists the
 * record's fields in a collector. Writing dumps those fields. Reading parses the text first, then
 * lets a field reader fill the same fields in place, so text that fails to parse leaves the record
 * untouched.
 */
#include "engine/content/record_json.h"

#include "engine/content/field_json.h"
#include "engine/content/json_text.h"

namespace sw {
namespace {

// Keeps the first problem only: one line is what a caller logs.
class FirstError : public ErrorSink {
public:
    void Error(const std::string& pointer, std::string message) override {
        if (!text.empty()) return;
        // A problem at "/Score" reads "/Score: expected a number"; one at the document root has an
        // empty pointer and stands alone.
        text = pointer.empty() ? std::move(message) : pointer + ": " + message;
    }
    std::string text;
};

}  // namespace

std::string RecordToJson(const void* record, ReflectFn reflect) {
    FieldCollector c;
    // Reflect takes a mutable record because reading uses it too; here the fields are only written
    // out.
    reflect(const_cast<void*>(record), c);
    return DumpJson(WriteFields(c.fields));
}

bool RecordFromJson(std::string_view text, void* record, ReflectFn reflect, std::string* error) {
    Json doc;
    JsonParseError pe;
    JsonParseOptions po;
    po.maxDepth = 32;
    if (!ParseJson(text, doc, pe, po)) {
        if (error) *error = pe.where.empty() ? pe.message : pe.where + ": " + pe.message;
        return false;
    }
    FirstError sink;
    FieldReadOptions fo;
    fo.unknownMembersAreErrors = false;
    fo.enumsAsNumbers = true;
    FieldReader reader(sink, fo);
    FieldCollector c;
    reflect(record, c);
    std::string pointer;
    bool ok = true;
    try {
        ok = reader.ReadMembers(doc, c.fields, pointer, {}, {});
    } catch (const std::exception& e) {  // allocation failure on a huge list; nothing else throws
        sink.Error(pointer, std::string("cannot read the record: ") + e.what());
        ok = false;
    }
    if (!ok && error) *error = sink.text.empty() ? "not a valid record" : sink.text;
    return ok;
}

}  // namespace sw
