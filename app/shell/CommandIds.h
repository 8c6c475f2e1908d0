// Command ids of the menu, the accelerators and the view's command table. The framework's ids keep
// their classic values so that the table reads like the resource block it comes from.
#pragma once

namespace pelmar41 {

// The program's own commands.
inline constexpr int ID_UPLOAD = 32773;
// The report commands' ids are in the report registry (reports/forms/ReportRegistry.h).
inline constexpr int ID_SAVE_TXT_FILE = 32782;
// New commands of our own (e.g. stopping a running upload) take ids from 32800 on.
inline constexpr int ID_STOP_UPLOAD = 32800;
inline constexpr int ID_REVIEW_EVENTS = 32810;
inline constexpr int ID_HISTORY = 32820;
inline constexpr int ID_SERVICE_VISIT = 32830;
inline constexpr int ID_CHOOSE_PORT = 32840;

// The framework's commands.
inline constexpr int ID_FILE_NEW = 57600;
inline constexpr int ID_FILE_OPEN = 57601;
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
inline constexpr int ID_FORMAT_FONT = 57696;

} // namespace pelmar41
