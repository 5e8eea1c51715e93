/*
 * Maps dialog, control and command ids to help topic numbers and turns help requests from dialogs,
 * pages and sheets into calls on platform::ShowHelp. A topic is not stored beside its id: it
 * follows from the entry's position in a table, so the order of the tables must match the
 * numbering of the help content. A request for a control searches the control topics first and
 * falls back on the dialog's topic; a dialog without a topic shows nothing. Lookups give -1 for an
 * unknown id, and their callers here test for it before asking for help.
 */
#include "vexdesk/ui/CSDialog.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/Seams.h"

namespace vexdesk {

namespace {

// Topics 1115 on, in this order.
const int kDialogs[] = {
    321, 320, 319, 331,  334, 332, 333, 322, 327, 329, 326, 328, 323, 324, 330, 325, 315, 3151, 347,
    350, 349, 348, 3150, 302, 301, 3153, 374, 376, 373, 303, 316, 3152, 364, 367, 370, 365, 363, 368,
    353, 351, 356, 357, 358, 359, 360, 361, 313, 307, 309, 308, 305, 312, 337, 336, 338, 394,
    310, 311, 377,
};

// One dialog's controls in topic order. Inserting, removing or moving a control or a row shifts
// the topics of everything after it.
struct ControlHelpRow {
    int dialog;
    std::vector<int> controls;
    // A topic number is left unused after the dialog's controls.
    bool gapAfter;
};

// Topics 50000 on, one per control, in this order.
const ControlHelpRow kControls[] = {
    {321, {1378, 1403, 1404, 1185, 1024, 1362}, false},
    {320, {1378, 1316, 1047, 1322, 1332, 1331, 1379, 1275, 1342, 1185, 1024, 1362}, false},
    {319, {1378, 1316, 1337, 1379, 1312, 1334, 1290, 1321, 1185, 1024, 1362}, false},
    {331, {1185, 1362}, false},
    {334, {1316, 1375, 1328}, true},
    {333, {1024}, false},
    {322, {1185, 1362}, false},
    {327, {1316, 1323, 1324, 1367, 1373, 1377, 1369, 1024}, false},
    {329, {1316, 1346, 1185, 1069, 1024}, false},
    {326, {1316, 1410, 1185, 1069, 1024}, false},
    {328, {1316, 1285, 1411, 1185, 1069, 1024}, false},
    {323, {1316, 1378}, false},
    {324, {1272, 1277, 1280, 1288, 1298, 1024}, false},
    {330, {1261, 1263, 1265, 1264, 1024}, false},
    {325, {1262, 1024}, false},
    {315, {1380, 1311, 1335, 1390, 1056, 1155}, false},
    {347, {1228, 1229, 1406, 1230, 1153, 1175}, false},
    {302, {1228, 1353, 1354, 1346, 1187, 1229, 1297}, false},
    {374, {1316, 1257, 1228, 1229, 1016, 1055, 1193, 1206, 1240}, false},
    {376, {1337, 1194, 1206, 1240, 1154, 1234, 1235}, false},
    {373, {1327, 1154, 1230, 1231}, true},
    {303, {1001}, false},
    {316, {1286, 1378, 1329, 1200, 1382, 1171}, false},
    {364, {1306, 1305, 1009}, false},
    {367, {1258, 1303, 1304, 1256}, false},
    {370, {1349, 1340, 1315, 1197, 1284, 1276, 1319, 1199}, false},
    {365, {1273, 1300, 1282, 1396, 1397, 1395}, false},
    {363, {1351, 1036, 1328}, false},
    {368, {1228, 1273, 1229, 1230, 1231}, false},
    {353, {1382, 1228, 1229, 1230, 1231, 1232, 1299, 1278, 1301, 1375, 1328, 1293}, false},
    {351, {1327, 1097, 1241}, false},
    {357, {1302, 1144, 1071, 1381, 1314, 1247}, false},
    {358, {1326, 1372, 1356, 1279}, false},
    {359, {1344, 1380}, false},
    {360, {1343, 1317, 1292, 1180}, false},
    {361, {1409, 1303, 1304, 1338, 1259, 1287, 1069, 1054}, false},
    {313, {1370}, false},
    {307, {1049, 1053}, false},
    {309, {1049, 1051}, false},
    {308, {1329}, false},
    {305, {1329}, false},
    {312, {1333}, false},
    {337, {1329, 1361, 1378, 1293, 1402}, false},
    {336, {1329, 1228, 1229, 1378}, false},
    {338, {1368, 1228, 1229}, false},
};

// Topics 1000 on, in this order.
const int kCommands[] = {
    57604, 57603, 6083,  6072,  57606, 57607, 57605, 57609, 57601, 57600, 57665, 6081,  6070,  6069,  6103,  6101,
    57643, 57644, 57635, 57634, 57637, 37000, 57642, 57636, 57640, 57641, 6039,  6029,  6038,  6040,  6037,  6034,
    6207,  6206,  6208,  6210,  6211,  6212,  6209,  6213,  6214,  6182,  6187,  6186,  6185,  6191,  6188,  6192,
    6189,  6190,  6184,  6183,  6003,  6002,  6005,  6001,  6138,  6130,  6145,  6137,  6131,  6135,  6144,  6141,
    6140,  6133,  6142,  6134,  6129,  6132,  6128,  6143,  6139,  6045,  6050,  6052,  6156,  6157,  6023,  6022,
    6020,  6027,  6026,  6025,  6155,  59393, 6007,  6015,  6012,  6011,  6009,  6008,  6010,  6014,  6013,  6152,
    6153,  6150,  6148,  6146,  6151,  6147,  6154,  57648, 57653, 57650, 57651, 57652, 57664,
};

// Controls are keyed by dialog first because one control id, such as 1316, occurs in several
// dialogs with a different topic in each.
struct HelpTables {
    std::map<int, int> dialogs;
    std::map<int, std::map<int, int>> controls;
};

// Built on first use; read-only afterwards.
const HelpTables& Tables()
{
    // A local static is initialised once even when several threads arrive together, and the lambda
    // lets it be const although it is filled step by step.
    static const HelpTables tables = [] {
        HelpTables built;
        int topic = FirstDialogTopic;
        // Dialog 321 gets 1115, 320 gets 1116 and 319 gets 1117.
        for (int dialog : kDialogs)
            built.dialogs.emplace(dialog, topic++);
        topic = FirstControlTopic;
        // The counter runs on from row to row: dialog 321 has six controls and takes 50000 to
        // 50005, so the first control of 320 gets 50006.
        for (const ControlHelpRow& row : kControls) {
            for (int control : row.controls)
                built.controls[row.dialog].emplace(control, topic++);
            // Dialog 334 takes 50031 to 50033, the gap skips 50034, and 333 goes on with 50035.
            // Without the gap every later control topic would be one too low.
            if (row.gapAfter)
                ++topic;
        }
        return built;
    }();
    return tables;
}

}  // namespace

int DialogHelpTopic(int dialogId)
{
    const auto found = Tables().dialogs.find(dialogId);
    return found == Tables().dialogs.end() ? -1 : found->second;
}

// A dialog can have a topic without a control table: 332 has topic 1120 but no row in kControls,
// so this gives false for it.
bool HasControlHelpTable(int dialogId)
{
    return Tables().controls.count(dialogId) != 0;
}

int ControlHelpTopic(int dialogId, int controlId)
{
    const auto dialog = Tables().controls.find(dialogId);
    // An unknown dialog and an unknown control of a known dialog both give -1. Using find keeps
    // the shared tables unchanged by a lookup.
    if (dialog == Tables().controls.end())
        return -1;
    const auto found = dialog->second.find(controlId);
    return found == dialog->second.end() ? -1 : found->second;
}

int CommandHelpTopic(int commandId)
{
    const auto* end = std::end(kCommands);
    const auto* found = std::find(std::begin(kCommands), end, commandId);
    // Command 57604 is at position 0 and gets 1000, 6083 at position 2 gets 1002. The 109 entries
    // end at 1108, just below FirstViewTopic, so one more entry would run into that range.
    return found == end ? -1 : FirstCommandTopic + static_cast<int>(found - std::begin(kCommands));
}

int DialogOfControlTopic(int topic)
{
    // The maps lead from id to topic only, so the reverse search walks them. A skipped number such
    // as 50034 matches nothing and gives -1.
    for (const auto& [dialog, controls] : Tables().controls)
        for (const auto& [control, controlTopic] : controls)
            if (controlTopic == topic)
                return dialog;
    return -1;
}

std::vector<int> HelpCommandIds()
{
    return {std::begin(kCommands), std::end(kCommands)};
}

std::vector<int> HelpDialogIds()
{
    return {std::begin(kDialogs), std::end(kDialogs)};
}

// Each pair holds the dialog id and the topic, without the control id. Map order sorts them by
// dialog id and then control id, not by topic.
std::vector<std::pair<int, int>> HelpControlTopics()
{
    std::vector<std::pair<int, int>> topics;
    for (const auto& [dialog, controls] : Tables().controls)
        for (const auto& [control, topic] : controls)
            topics.emplace_back(dialog, topic);
    return topics;
}

// The topic becomes unsigned here, so callers must rule out -1 first.
void ShowHelpContext(int topic)
{
    platform::ShowHelp({platform::HelpRequest::Kind::Topic, static_cast<unsigned int>(topic), {}, 0});
}

void ShowDialogHelp(int dialogId)
{
    const int topic = DialogHelpTopic(dialogId);
    if (topic >= 0)
        ShowHelpContext(topic);
}

int FindControlHelpTopic(const platform::CDialogForm& form, int dialogId, int controlId)
{
    // The loop ends at a negative id or an id with no control in the form. It steps back only from
    // a control that starts a group, so a control further inside a group without a topic ends the
    // search at once.
    for (int id = controlId; id >= 0 && form.GetDlgItem(id);) {
        const int topic = ControlHelpTopic(dialogId, id);
        if (topic >= 0)
            return topic;
        if (!form.IsGroupStart(id))
            return -1;
        id = form.PreviousControlId(id);
    }
    return -1;
}

void ShowControlHelp(const platform::CDialogForm& form, int dialogId, int controlId)
{
    // Without a control table no control of the dialog can have a topic, so the search is skipped.
    if (!HasControlHelpTable(dialogId)) {
        ShowDialogHelp(dialogId);
        return;
    }
    const int topic = FindControlHelpTopic(form, dialogId, controlId);
    if (topic < 0) {
        ShowDialogHelp(dialogId);
        return;
    }
    // The id sent along is the control that was asked about, even when the topic was found at an
    // earlier control.
    platform::ShowHelp({platform::HelpRequest::Kind::ControlPopup, static_cast<unsigned int>(topic), {},
                        static_cast<unsigned int>(controlId)});
}

// On false nothing has been shown, so the caller can still handle the request in another way.
bool ShowCommandHelp(int commandId)
{
    const int topic = CommandHelpTopic(commandId);
    if (topic < 0)
        return false;
    ShowHelpContext(topic);
    return true;
}

CCSDialog::CCSDialog(platform::DialogTemplate dialogTemplate, QWidget* parent)
    : CDialog(std::move(dialogTemplate), parent)
{
    EnableContextHelp();
}

// The template id is the key into the tables, so a derived dialog gets help once its template id
// is listed there.
void CCSDialog::OnHelp()
{
    ShowDialogHelp(TemplateId());
}

void CCSDialog::OnHelpInfo(int controlId)
{
    ShowControlHelp(*this, TemplateId(), controlId);
}

CCSPropertyPage::CCSPropertyPage(platform::DialogTemplate dialogTemplate, QWidget* parent)
    : CPropertyPage(std::move(dialogTemplate), parent)
{
}

// A page answers only requests for a control; the sheet's OnHelp covers the page as a whole
// through the page's template id.
void CCSPropertyPage::OnHelpInfo(int controlId)
{
    ShowControlHelp(*this, TemplateId(), controlId);
}

CCSPropertySheet::CCSPropertySheet(const std::string& caption, QWidget* parent, int selectPage)
    : CPropertySheet(caption, parent, selectPage)
{
    EnableContextHelp();
}

CCSPropertySheet::CCSPropertySheet(const std::string& caption, QTabWidget* tabs, QWidget* parent, int selectPage)
    : CPropertySheet(caption, tabs, parent, selectPage)
{
    EnableContextHelp();
}

void CCSPropertySheet::OnHelp()
{
    // Topics belong to the page templates, so without an active page nothing is shown.
    if (platform::CPropertyPage* page = GetActivePage())
        ShowDialogHelp(page->TemplateId());
}

}  // namespace vexdesk
