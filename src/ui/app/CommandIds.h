/*
 * Holds compile-time constants, with no code to run, that let the sender and the handler of a
 * command agree on one number.
 */
#pragma once

namespace brimfold::ui {

// The program's command ids: menu items, keys and buttons carry them.
namespace cmd {
inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int FileMru1 = 57616;
inline constexpr int AppExit = 57665;
inline constexpr int AppAbout = 57664;
inline constexpr int OpenTemplate = 32962;
inline constexpr int GuardedCut = 32964;
inline constexpr int GuardedCopy = 32965;
inline constexpr int EditFind = 32802;
inline constexpr int EditCut = 32803;
inline constexpr int EditCopy = 32804;
inline constexpr int EditPaste = 32805;
inline constexpr int EditUndo = 32806;
inline constexpr int EditRedo = 32807;
inline constexpr int EditSelectAll = 32810;
inline constexpr int EditBookmarks = 32973;
inline constexpr int HelpContents = 32967;
inline constexpr int HelpWeb = 32968;
inline constexpr int ReportProblem = 32969;
inline constexpr int TemplateConverter = 32970;
inline constexpr int SetHomePage = 32957;
inline constexpr int AddImages = 32947;
inline constexpr int ModifyImages = 32948;
inline constexpr int RecomputeEstimate = 2032;
// The editing range runs from 32800 to 32887: EditFind (32802) and EditSelectAll (32810) lie
// inside it, while GuardedCut (32964), GuardedCopy (32965) and EditBookmarks (32973) lie outside.
// A new id chosen between the two bounds falls into the editing range as well.
inline constexpr int EditRangeFirst = 32800;
inline constexpr int EditRangeLast = 32887;
} // namespace cmd

} // namespace brimfold::ui
