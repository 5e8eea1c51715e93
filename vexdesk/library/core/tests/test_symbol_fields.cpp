// What the symbol, text and pin dialogs refuse, and how the pin dialog's
// values come from a pin and go back into it.
#include "vexdesk/library/core/SymbolFields.h"

#include "diagram/Symbol.h"
#include "utils/StringUtils.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;

// The expected text is split into a shared prefix and a per-case ending, so the whole message is
// compared, including the field name passed in. The last case passes BanQuote alone and still
// expects the control message: control characters are refused without BanControls being set, and
// they are looked for before quotes.
TEST(SymbolFields, RefusalsByBan)
{
    // The bans are bit flags joined with |, so one case can switch on several checks at once.
    struct Case {
        std::string text;
        unsigned bans;
        std::string refusal;  // the message's end; empty when taken
    };
    const std::string quote = "may not hold a double quote (\").";
    const std::string control = "may not hold a line break, a tab or another control character.";
    const std::string equals = "may not hold an equals sign (=).";
    // "Grüße" must pass although ß is stored in UTF-8 as C3 9F, and 9F as a lone byte would fall
    // in the C1 control range. "c1\xc2\x85" must fail because C2 85 is the control character
    // U+0085. The check therefore has to tell characters from bytes. The NUL case gives its
    // length, 5, because a plain literal would end at the NUL and arrive as the harmless "nul".
    const Case cases[] = {
        {"", BanQuote | BanEquals, ""},
        {"Resistor 2", BanQuote | BanEquals, ""},
        {"Grüße", BanQuote, ""},
        {"it's", BanQuote, ""},
        {"a\"b", BanQuote, quote},
        {"a\"b", BanControls, ""},
        {"a=b", BanQuote, ""},
        {"a=b", BanQuote | BanEquals, equals},
        {"two\nlines", BanControls, control},
        {"cr\r", BanControls, control},
        {"tab\there", BanControls, control},
        {std::string("nul\0x", 5), BanControls, control},
        {"del\x7f", BanControls, control},
        {"c1\xc2\x85", BanControls, control},
        // A control before a quote is what is named.
        {"\"\n", BanQuote, control},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string refusal = FieldRefusal(c.text, "symbol name", c.bans);
        // An accepted text gives back an empty string without the prefix, so it needs its own
        // comparison.
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(refusal, "The symbol name " + c.refusal);
        }
    }
}

using Attributes = std::vector<diagram::PinAttribute>;

// Builds the pin the tests start from. Its name "A" differs from the "B" that the edit test
// applies, so a name that was not written shows up.
diagram::CDSymbolPin FieldsPinWith(std::vector<diagram::PinAttribute> attributes)
{
    diagram::CDSymbolPin pin;
    pin.name = "A";
    pin.connection = {-100, 0};
    pin.start = {0, 0};
    pin.attributes = std::move(attributes);
    return pin;
}

// Opens the dialog's values from a pin and applies them unedited to the same pin. This is not
// always a no-op: up to one attribute opens in single mode, and OK then writes exactly one
// attribute with an empty component.
TEST(SymbolFields, PinDialogOpensSingleOrMultiAndOkRewritesTheAttributes)
{
    struct Case {
        const char* what;
        Attributes before;
        bool single;
        std::string domain;
        std::vector<PinDomainRow> rows;
        // What OK writes when the opened values are taken as they are.
        Attributes after;
    };
    // Traced for {"p", "fluid"}: one attribute gives single = true, domain = "fluid" and no rows,
    // and applying that writes {"", "fluid"}, so the key p is lost. With two attributes the domain
    // stays empty, the rows carry both pairs, and they come back unchanged.
    const Case cases[] = {
        {"no attributes", {}, true, "", {}, {{"", ""}}},
        {"one plain domain", {{"", "thermal"}}, true, "thermal", {}, {{"", "thermal"}}},
        {"one keyed domain", {{"p", "fluid"}}, true, "fluid", {}, {{"", "fluid"}}},
        {"two components",
         {{"p", "fluid"}, {"T", "thermal"}},
         false,
         "",
         {{"p", "fluid"}, {"T", "thermal"}},
         {{"p", "fluid"}, {"T", "thermal"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram::CDSymbolPin pin = FieldsPinWith(c.before);
        const PinDialogData data = PinDialogFromPin(pin);
        EXPECT_EQ(data.name, "A");
        EXPECT_EQ(data.single, c.single);
        EXPECT_EQ(data.domain, c.domain);
        // Has to stop the test on a mismatch, because the loop below indexes data.rows up to the
        // expected size.
        ASSERT_EQ(data.rows.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(data.rows[i].component, c.rows[i].component);
            EXPECT_EQ(data.rows[i].domain, c.rows[i].domain);
        }
        // The pin still holds its old attributes here, so the comparison also shows that they are
        // replaced: appending would leave four in the two-component case.
        ApplyPinDialog(data, pin);
        EXPECT_EQ(pin.attributes, c.after);
    }
}

// The pin starts with components x and y, which no expected result contains, so an attribute left
// over from before fails the comparison.
TEST(SymbolFields, PinDialogEditsTakenOnOk)
{
    struct Case {
        const char* what;
        PinDialogData data;
        Attributes after;
    };
    // Only the component decides whether a row is kept: {"T", ""} stays despite its empty domain,
    // while {"", "electric"} is dropped. In multi mode the single domain "electric" is ignored, so
    // an empty list leaves no attributes.
    const Case cases[] = {
        {"a typed domain not in the list", {"B", true, "pneumatic", {}}, {{"", "pneumatic"}}},
        {"multi with an empty list", {"B", false, "electric", {}}, {}},
        {"rows without a component are skipped",
         {"B", false, "", {{"", "electric"}, {"i", "electric"}, {"", ""}, {"T", ""}}},
         {{"i", "electric"}, {"T", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diagram::CDSymbolPin pin = FieldsPinWith({{"x", "generic"}, {"y", "generic"}});
        ApplyPinDialog(c.data, pin);
        EXPECT_EQ(pin.name, "B");
        EXPECT_EQ(pin.attributes, c.after);
    }
}

TEST(SymbolFields, PinDialogRefusesWhatTheLibraryFileCannotKeep)
{
    using F = PinFieldProblem;
    // The row is a zero-based index into the dialog's rows, and -1 when the problem, if there is
    // one, belongs to no row.
    struct Case {
        const char* what;
        PinDialogData data;
        F::Field field;
        int row;
    };
    // The mode decides which values are examined, so a bad text in the unused mode does not block
    // OK. An equals sign is refused on both sides of a row, which the library line stores as
    // component=domain, but is accepted in a single domain.
    const Case cases[] = {
        {"plain", {"A", true, "electric", {}}, F::None, -1},
        {"blank in the name", {"in 1", true, "electric", {}}, F::None, -1},
        {"quote in the name", {"A\"", true, "electric", {}}, F::Name, -1},
        {"line break in the name", {"A\n", true, "", {}}, F::Name, -1},
        {"quote in the single domain", {"A", true, "el\"ec", {}}, F::Domain, -1},
        {"equals in the single domain", {"A", true, "a=b", {}}, F::None, -1},
        {"the single domain of multi mode is not used", {"A", false, "\"", {}}, F::None, -1},
        {"equals in a component", {"A", false, "", {{"p", "fluid"}, {"a=b", "fluid"}}}, F::Component, 1},
        {"quote in a component", {"A", false, "", {{"\"p", "fluid"}}}, F::Component, 0},
        {"tab in a row's domain", {"A", false, "", {{"p", "flu\tid"}}}, F::RowDomain, 0},
        {"equals in a row's domain", {"A", false, "", {{"p", "b=c"}}}, F::RowDomain, 0},
        {"a skipped row is not checked", {"A", false, "", {{"", "\""}}}, F::None, -1},
        {"rows of single mode are not used", {"A", true, "", {{"=", "\""}}}, F::None, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PinFieldProblem problem = CheckPinDialog(c.data);
        EXPECT_EQ(problem.field, c.field);
        EXPECT_EQ(problem.row, c.row);
        EXPECT_EQ(problem.message.empty(), c.field == F::None) << problem.message;
    }
    // The message counts rows from 1 while the problem's row counts from 0, so the second entry,
    // index 1, is called row 2.
    EXPECT_EQ(CheckPinDialog({"A", false, "", {{"p", "x"}, {"a=b", "x"}}}).message,
              "The component name in row 2 may not hold an equals sign (=).");
}

// What the dialogs take survives the library file: written and read back,
// a pin keeps its name and attributes.
TEST(SymbolFields, TakenPinValuesSurviveTheLibraryFile)
{
    // The samples put blanks into the name, the single domain and a component, and leave a name
    // empty, because the line is split at blanks when it is read back.
    const PinDialogData accepted[] = {
        {"in 1", true, "el ectric", {}},
        {"A", false, "", {{"p", "fluid"}, {"T", "thermal"}}},
        {"A", false, "", {{"p 1", "fluid"}, {"T", "thermal"}}},
        {"", true, "", {}},
    };
    for (const PinDialogData& data : accepted) {
        SCOPED_TRACE(data.name);
        // Ties the samples to the check: a value that CheckPinDialog refuses would say nothing
        // about what the file has to keep.
        ASSERT_EQ(CheckPinDialog(data).field, PinFieldProblem::None);
        diagram::CDSymbolPin pin = FieldsPinWith({});
        ApplyPinDialog(data, pin);
        // The pin takes the path of a real file line: Write produces the text, the line reader
        // hands back one line, SplitString cuts it into tokens, and Read fills a fresh pin from
        // them.
        std::ostringstream line;
        pin.Write(line);
        const std::string written = line.str();
        diagram::CLibraryLineReader reader(written);
        std::string read;
        ASSERT_TRUE(reader.Next(read));
        std::vector<std::string> tokens;
        utils::SplitString(tokens, read, ' ');
        diagram::CDSymbolPin back;
        ASSERT_TRUE(back.Read(tokens)) << line.str();
        EXPECT_EQ(back.name, pin.name) << line.str();
        // The reader makes an empty single domain "generic".
        if (!(data.single && data.domain.empty())) {
            EXPECT_EQ(back.attributes, pin.attributes) << line.str();
        }
    }
}

}  // namespace
