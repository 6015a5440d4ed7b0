// The tracer as a module developer uses it: LVars watched and changed, an offset read and set,
// a sim control sent, everything seen on the live Console.
#include "journeys/journey.h"

namespace mervo::journey {
namespace {

// Name of the widget that holds the Console's text. The checks below look for their line anywhere
// in that text, not only in the last line.
constexpr const char* kConsoleView = "synConsole";

// True when needle occurs anywhere in the widget's text. An empty needle always matches.
bool contains(const Widget& w, const std::string& needle) {
    return w.text.find(needle) != std::string::npos;
}

// Types into a field the way a user does: a click on it, the old text selected and removed,
// then one key at a time. Each key is seen in the field before the next goes: the page's
// handlers let events run, and the next probe command must not overtake a key.
void typeInto(Mervo& m, const std::string& field, const std::string& text) {
    ASSERT_TRUE(m.click(field)) << field;
    ASSERT_TRUE(m.key("Ctrl+A"));
    ASSERT_TRUE(m.key("Backspace"));
    // The field must be empty before the first key goes, or the exact comparison made after each
    // key could never hold.
    ASSERT_TRUE(m.waitFor(field, [](const Widget& w) { return w.text.empty(); })) << field;
    std::string typed;
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        // Letters go as their upper-case key name, with Shift only for capitals: 'b' sends "B" and
        // 'B' sends "Shift+B". Digits and other characters go unchanged, so "0BC8" sends "0",
        // "Shift+B", "Shift+C", "8".
        const char key = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        ASSERT_TRUE(m.key((upper ? "Shift+" : "") + std::string(1, key)));
        // typed is the text expected so far: after "bea" of "beacon", the field must read exactly
        // "bea".
        typed += c;
        // Filled by the last probe, so a failed wait prints what the field held.
        Widget w;
        ASSERT_TRUE(m.waitFor(
            field, [&](const Widget& f) { return f.text == typed; }, 5000, &w))
            << field << ": " << w.answer;
    }
}

TEST_F(JourneyTest, TracerWatchesAnLvarReadsAndSetsAnOffsetAndSendsAControl) {
    Mervo& m = startMervo("tracer");
    // Waits until the selector names an Airbus module before any other step.
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return s.text.find("Airbus") != std::string::npos; },
        15000));

    m.mark("developer mode");
    ASSERT_TRUE(m.click("lblSetup4"));
    ASSERT_TRUE(m.click("cbDeveloper"));
    // The check box is confirmed checked before the tracer's shortcut is sent.
    ASSERT_TRUE(m.waitFor("cbDeveloper", [](const Widget& w) { return w.checked; }));

    m.mark("open the tracer");
    ASSERT_TRUE(m.key("Ctrl+F1"));
    ASSERT_TRUE(m.waitFor("pgTracer", [](const Widget& w) { return w.visible; }));
    // Receives the last probe, so a failed wait prints the Console's answer.
    Widget console;
    ASSERT_TRUE(m.waitFor(
        "frmConsole", [](const Widget& w) { return w.visible; }, 10000, &console))
        << console.answer;

    m.mark("reload the LVar list");
    ASSERT_TRUE(m.click("btnReloadLvars"));
    Widget count;
    // Waits for the count label to report the list against a total of six LVars after the reload.
    ASSERT_TRUE(m.waitFor(
        "lblTracerLvarCount", [](const Widget& w) { return contains(w, "of 6 LVars"); }, 10000,
        &count))
        << count.answer;
    // At least one list command in the log, not exactly one, so repeated requests still pass.
    EXPECT_GE(countIn(demo->fsuipcLog(), "[S] Command: GL:_list_"), 1);

    m.mark("watch an LVar");
    typeInto(m, "edtTracerLvarFilter", "beacon");
    // The filter must leave one match out of the same six.
    ASSERT_TRUE(m.waitFor(
        "lblTracerLvarCount", [](const Widget& w) { return contains(w, "1 of 6 LVars"); }, 5000,
        &count))
        << count.answer;
    ASSERT_TRUE(m.click("lbxTracerLvars"));
    // Home selects the first entry of the filtered list, here the only one. The log must then hold
    // exactly one CL command for it.
    ASSERT_TRUE(m.key("Home"));
    ASSERT_TRUE(waitUntil(
        [&] { return countIn(demo->fsuipcLog(), "[S] Command: CL:BeaconLight") == 1; }, 15000));
    ASSERT_TRUE(m.waitFor("btnLvarStart", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btnLvarStart"));
    ASSERT_TRUE(m.waitFor(
        "lblTracerLvarCount", [](const Widget& w) { return contains(w, "1 watched"); }, 5000,
        &count))
        << count.answer;
    // Starting the watch must log exactly one GL command for the LVar.
    ASSERT_TRUE(waitUntil(
        [&] { return countIn(demo->fsuipcLog(), "[S] Command: GL:BeaconLight") == 1; }, 15000));

    m.mark("change the LVar in the simulator");
    ASSERT_TRUE(standin->control({"lvar", "BeaconLight", "1"}));
    Widget view;
    EXPECT_TRUE(m.waitFor(
        kConsoleView, [](const Widget& w) { return contains(w, "L:BeaconLight = 1"); }, 10000,
        &view))
        << "the Console did not show the change";

    m.mark("read an offset");
    // The offset gets a two-byte value of 1234 before its address is typed, so the read must show
    // that value.
    ASSERT_TRUE(standin->control({"set", "0x0BC8", "2", "1234"}));
    typeInto(m, "edtOffset", "0BC8");
    // After the type button is clicked, the expected Console line carries the address, type,
    // format, scale and value.
    ASSERT_TRUE(m.click("spbUW"));
    EXPECT_TRUE(m.waitFor(
        kConsoleView, [](const Widget& w) { return contains(w, "Offset 0BC8:UW:DEC:*1/1 = 1234"); },
        10000))
        << "the read offset did not reach the Console";

    m.mark("set the offset");
    typeInto(m, "edtOffsetValue", "16383");
    ASSERT_TRUE(m.click("btnOffsetSet"));
    std::string value;
    EXPECT_TRUE(offsetReads("0x0BC8", 2, "16383", &value))
        << "the stand-in's offset reads " << value;
    EXPECT_GE(countIn(demo->fsuipcLog(), "[S] Command: OS:0BC8:UW:DEC:16383"), 1);

    m.mark("keep the offset as a favourite");
    ASSERT_TRUE(m.click("btnAddFavourite"));
    const fs::path favourites = demo->modules / "mervo" / "libs" / "offsets.lst";
    // Only the start of the entry, up to the colon after the scale, is matched, whatever follows
    // it.
    EXPECT_TRUE(waitUntil(
        [&] { return readFile(favourites).find("0BC8:UW:DEC:*1/1:") != std::string::npos; },
        15000));

    m.mark("send a sim control");
    typeInto(m, "edtControlFilter", "parking");
    ASSERT_TRUE(m.click("lbxControls"));
    // As with the LVars, Home picks the first control the filter leaves, and Send must become
    // enabled.
    ASSERT_TRUE(m.key("Home"));
    ASSERT_TRUE(m.waitFor("btnSend", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btnSend"));
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->fsuipcLog(), "[S] Command: FC:65752:0") == 1; }, 10000));

    m.mark("close the tracer");
    // The same shortcut that opened the tracer must hide its page again.
    ASSERT_TRUE(m.key("Ctrl+F1"));
    EXPECT_TRUE(m.waitFor("pgTracer", [](const Widget& w) { return !w.visible; }));
}

} // namespace
} // namespace mervo::journey
