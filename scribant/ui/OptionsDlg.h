#pragma once

#include <QIcon>
#include <QWidget>

#include <string>

#include "platform/Dialog.h"

namespace scribant {

// The icon of a program file, 16 or 32 pixels square: the icon theme's
// picture named after the program, else the desktop's icon of the file;
// none for a missing file. Greyed while disabled.
class CIconView : public QWidget {
    Q_OBJECT
public:
    explicit CIconView(bool small = true, QWidget* parent = nullptr);
    void SetProgram(const std::string& path);
    bool HasIcon() const { return !m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QIcon m_icon;
};

// The settings: the documentation server's address, the LaTeX2HTML options,
// the three viewer programs, each with a browse and a find button, and
// whether the output commands build locally. OK writes them all back;
// Cancel writes nothing.
class COptionsDlg : public platform::CDialog {
    Q_OBJECT
public:
    explicit COptionsDlg(QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnOK() override;

    std::string address;
    std::string cmdline;
    bool localBuild = true;
    std::string viewers[3];

protected:
    void OnButton(int id) override;

private:
    void Browse(int row);
    void Find(int row);
    void ShowIcon(int row);

    CIconView* m_icons[3] = {};
};

}  // namespace scribant
