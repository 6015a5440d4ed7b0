// A file opened in the editor: any bytes give valid UTF-8 text in a format that can hold all of
// it. Save writes every line trimmed of trailing blanks and ended by CR LF; a file already in
// that form is saved back byte for byte, and any saved file reopens to the same text and format.
#include "fuzz_support.h"

#include "editor/editor_rules.h"

using namespace mervo;

namespace {

// Every line ends with CR LF and no line ends in a blank: what Save writes.
bool savedForm(std::string_view body) {
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n')
            return false; // a CR LF is stepped over below
        if (body[i] == '\r') {
            if (i + 1 >= body.size() || body[i + 1] != '\n')
                return false;
            if (i > 0 && (body[i - 1] == ' ' || body[i - 1] == '\t'))
                return false;
            ++i;
        }
    }
    return body.empty() || body.ends_with("\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto bytes = fuzz::asText(data, size);
    const EditorFileText opened = readEditorFile(bytes);
    FUZZ_CHECK(fuzz::validUtf8(opened.text), opened.text);
    FUZZ_CHECK(opened.format.encoding == FileEncoding::Utf8 || !opened.format.bom,
               fileFormatName(opened.format));

    const EditorFileBytes saved = editorFileBytes(opened.text, opened.format);
    FUZZ_CHECK(saved.badLine == 0, unsavableTextMessage(saved, opened.format));
    const std::string_view body =
        opened.format.bom ? bytes.substr(3) : bytes; // the byte order mark is kept as it was
    if (savedForm(body))
        FUZZ_CHECK(saved.bytes == bytes, saved.bytes);

    const EditorFileText reopened = readEditorFile(saved.bytes);
    FUZZ_CHECK(reopened.format.encoding == opened.format.encoding &&
                   reopened.format.bom == opened.format.bom,
               saved.bytes);
    FUZZ_CHECK(editorFileBytes(reopened.text, reopened.format).bytes == saved.bytes, saved.bytes);
    return 0;
}
