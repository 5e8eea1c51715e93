/*
 * Gives the shared commands fixed numbers as compile-time constants, laid out in blocks so that
 * related ids stay together and each id keeps a value of its own.
 */
#pragma once

// The framework's own command ids, which the application's menus, toolbars
// and accelerators share with the commands of its documents and views.
namespace platform::cmd {

inline constexpr int FileNew = 0xE100;
inline constexpr int FileOpen = 0xE101;
inline constexpr int FileClose = 0xE102;
inline constexpr int FileSave = 0xE103;
inline constexpr int FileSaveAs = 0xE104;
inline constexpr int FilePageSetup = 0xE105;
inline constexpr int FilePrintSetup = 0xE106;
inline constexpr int FilePrint = 0xE107;
inline constexpr int FilePrintDirect = 0xE108;
inline constexpr int FilePrintPreview = 0xE109;
// Both ends belong to the range: 0xE11F - 0xE110 + 1 leaves 16 ids. None of the numbers between
// them may be given to another command.
inline constexpr int FileMruFirst = 0xE110;
inline constexpr int FileMruLast = 0xE11F;

// This block begins directly after FileMruLast, so the range above cannot grow upwards without
// running into EditClear.
inline constexpr int EditClear = 0xE120;
inline constexpr int EditClearAll = 0xE121;
inline constexpr int EditCopy = 0xE122;
inline constexpr int EditCut = 0xE123;
inline constexpr int EditFind = 0xE124;
inline constexpr int EditPaste = 0xE125;
// Find Next: the last search again.
inline constexpr int EditRepeat = 0xE128;
inline constexpr int EditReplace = 0xE129;
inline constexpr int EditSelectAll = 0xE12A;
inline constexpr int EditUndo = 0xE12B;
inline constexpr int EditRedo = 0xE12C;

inline constexpr int WindowNew = 0xE130;
inline constexpr int WindowArrange = 0xE131;
inline constexpr int WindowCascade = 0xE132;
inline constexpr int WindowTileHorz = 0xE133;
inline constexpr int WindowTileVert = 0xE134;
inline constexpr int WindowSplit = 0xE135;

inline constexpr int AppAbout = 0xE140;
inline constexpr int AppExit = 0xE141;
inline constexpr int HelpIndex = 0xE142;
inline constexpr int HelpFinder = 0xE143;
inline constexpr int HelpUsing = 0xE144;
inline constexpr int ContextHelp = 0xE145;
inline constexpr int Help = 0xE146;
inline constexpr int DefaultHelp = 0xE147;

// These two lie far from the 0xE1xx blocks, so a range check over those blocks does not cover
// them.
inline constexpr int ViewToolbar = 0xE800;
inline constexpr int ViewStatusBar = 0xE801;

}  // namespace platform::cmd
