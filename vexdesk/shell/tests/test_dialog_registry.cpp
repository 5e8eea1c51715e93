// Every dialog class of vexdesk is in the screenshot tool's registry, and
// each line of the registry makes the class it names.

#include "vexdesk/shell/DialogRegistry.h"
#include "vexdesk/shell/DialogScreenshots.h"

#include "platform/Dialog.h"
#include "vexdesk/shell/FileNew.h"
#include "vexdesk/shell/SettingsTable.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The bases a dialog class derives from, directly or through others.
const std::set<std::string> kRegistryDialogBases = {"CDialog", "CPropertyPage", "CPropertySheet", "QDialog"};

// Classes derived from the bases that are no dialog of their own: bases of
// other dialogs, shown only through those.
const std::set<std::string> kRegistryNotDialogs = {
    "CCSDialog",        "CCSPropertyPage",          "CCSPropertySheet",           "CAnalysisPage",
    "CAnalysisSheet",   "CSupportDlg",              "CSupportPage",               "CUnknownNameDlg",
    "CPrefsStylePage",  "CInsertFunctionPage",      "CInsertFunctionPropertiesPage",
    "CInsertFunctionModifierPage",                  "CInsertFunctionPageList",    "CPartPropsDlg",
    "CDiagramTextDlg",
    // The result view's search box, private to its source file: it stands
    // for the desktop's standard find dialog, not one of the program's own.
    "CFindDialog",
};

// Class name -> its bases (last name part, templates dropped), over the
// sources below the folder, tests and benchmarks left out.
std::map<std::string, std::set<std::string>> RegistryScanClassBases(const std::filesystem::path& folder)
{
    static const std::regex declaration(R"(\b(?:class|struct)\s+(?:\w+::)*(\w+)\s*(?:final\s*)?:(?!:)\s*([^{;]*)\{)");
    std::map<std::string, std::set<std::string>> classes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
            path.find("/bench/") != std::string::npos)
            continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp")
            continue;
        std::ifstream file(entry.path());
        std::ostringstream text;
        text << file.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator it(source.begin(), source.end(), declaration), end; it != end; ++it) {
            std::stringstream bases((*it)[2].str());
            for (std::string base; std::getline(bases, base, ',');) {
                base = std::regex_replace(base, std::regex(R"(<.*)"), "");
                base = std::regex_replace(base, std::regex(R"(\b(public|protected|private|virtual)\b)"), "");
                base = std::regex_replace(base, std::regex(R"(\s)"), "");
                if (const std::size_t colon = base.rfind("::"); colon != std::string::npos)
                    base = base.substr(colon + 2);
                classes[(*it)[1].str()].insert(base);
            }
        }
    }
    return classes;
}

std::set<std::string> RegistryDialogClasses(const std::map<std::string, std::set<std::string>>& classes)
{
    std::set<std::string> dialogs;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, bases] : classes) {
            if (dialogs.count(name))
                continue;
            for (const std::string& base : bases)
                if (kRegistryDialogBases.count(base) || dialogs.count(base)) {
                    dialogs.insert(name);
                    grew = true;
                    break;
                }
        }
    }
    return dialogs;
}

TEST(DialogRegistry, EveryDialogClassOfVexdeskIsRegistered)
{
    const std::set<std::string> dialogs =
        RegistryDialogClasses(RegistryScanClassBases(std::filesystem::path(MORVEX_SOURCE_DIR) / "vexdesk"));
    // The scan itself works: classes of several libraries are found.
    ASSERT_TRUE(dialogs.count("CAboutDlg") && dialogs.count("CNonlinearSheet") && dialogs.count("CMissingSymbol"));
    std::string missing;
    for (const std::string& name : dialogs)
        if (!kRegistryNotDialogs.count(name) && !vexdesk::FindDialogRegistration(vexdesk::DialogRegistry(), name))
            missing += " " + name;
    EXPECT_EQ(missing, "") << "dialog classes missing from vexdesk/shell/DialogRegistryTable.cpp:" << missing;
    // A registered name that is no dialog class any more is stale.
    std::string stale;
    for (const vexdesk::DialogRegistration& registration : vexdesk::DialogRegistry())
        if (!dialogs.count(registration.className))
            stale += " " + registration.className;
    EXPECT_EQ(stale, "") << "registered names that are no dialog class:" << stale;
}

TEST(DialogRegistry, EachLineMakesItsClassWithItsTemplate)
{
    std::set<std::string> names;
    std::set<std::string> captures;
    for (const vexdesk::DialogRegistration& registration : vexdesk::DialogRegistry()) {
        SCOPED_TRACE(registration.className);
        EXPECT_TRUE(names.insert(registration.className).second) << "registered twice";
        const std::string capture = vexdesk::CaptureNameOfSymbol(registration.symbol);
        EXPECT_TRUE(vexdesk::IsValidCaptureName(capture)) << registration.symbol;
        EXPECT_TRUE(captures.insert(capture).second) << "picture name taken twice: " << capture;
        vexdesk::DialogInstance instance = registration.make();
        ASSERT_TRUE(instance.dialog);
        const std::string qtName = instance.dialog->metaObject()->className();
        EXPECT_EQ(qtName.substr(qtName.rfind(':') == std::string::npos ? 0 : qtName.rfind(':') + 1),
                  registration.className);
        if (const auto* form = dynamic_cast<const platform::CDialogForm*>(instance.dialog.get())) {
            EXPECT_EQ(form->TemplateId(), registration.templateId);
        }
        instance.dialog->show();
        EXPECT_FALSE(instance.dialog->grab().isNull());
    }
}

// A dialog made for a picture shows what its command would show: File New's
// type box lists the kinds with the one used last chosen, and the template
// choice used last is set.
TEST(DialogRegistry, FileNewIsFilledAsItsCommandFillsIt)
{
    const vexdesk::DialogRegistration* registration =
        vexdesk::FindDialogRegistration(vexdesk::DialogRegistry(), "CFileNewDlg");
    ASSERT_TRUE(registration);
    const struct {
        int type;
        int templateChoice;
        bool standard;
        bool documentation;
    } rows[] = {{0, 0, true, false}, {2, 1, false, true}, {1, 7, true, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        vexdesk::WriteSettingInt(5, row.type);
        vexdesk::WriteSettingInt(6, row.templateChoice);
        vexdesk::DialogInstance instance = registration->make();
        instance.dialog->show();
        auto* form = dynamic_cast<platform::CDialogForm*>(instance.dialog.get());
        ASSERT_TRUE(form);
        auto* type = qobject_cast<QComboBox*>(form->GetDlgItem(vexdesk::IDC_NEW_TYPE));
        ASSERT_TRUE(type);
        EXPECT_EQ(type->count(), 4);
        EXPECT_EQ(type->currentIndex(), row.type);
        auto* standard = qobject_cast<QAbstractButton*>(form->GetDlgItem(vexdesk::IDC_NEW_STANDARD));
        auto* documentation = qobject_cast<QAbstractButton*>(form->GetDlgItem(vexdesk::IDC_NEW_DOCUMENTATION));
        ASSERT_TRUE(standard && documentation);
        EXPECT_EQ(standard->isChecked(), row.standard);
        EXPECT_EQ(documentation->isChecked(), row.documentation);
    }
}

}  // namespace
