/*
 * Looks the board's controller kind up in the table of kinds and compares the board's speed limit
 * with that kind's lowest clock. At most one problem comes back, because an unknown kind has no
 * clock range to compare with and ends the check.
 */
#include "tools/morlo/judge/board_fit.h"

#include "tools/morlo/text/text_format.h"
#include "tools/morlo/text/vocabulary_text.h"

namespace morlo::tool {

std::vector<Problem> boardFitProblems(const sim::BoardDescription &board) {
    std::vector<Problem> problems;
    const std::vector<ControllerKind> kinds = controllerKinds();
    const ControllerKind *known = nullptr;
    std::string list;
    // No break on a match: the loop also gathers every kind for the message. The match points into
    // the local vector, so it must not leave this function.
    for (const ControllerKind &kind : kinds) {
        if (kind.kind == board.controllerKind) known = &kind;
        list += (list.empty() ? "" : ", ") + std::to_string(kind.kind);
    }
    if (known == nullptr) {
        problems.push_back({"unknown_controller_kind",
                            "controller_kind = " + std::to_string(board.controllerKind) +
                                " is not a controller kind the library knows (" + list +
                                "): its clock search refuses it with -122 (morlo board-keys lists the kinds)",
                            {}});
        return problems;
    }
    if (!known->hasClockRange) return problems;
    const double floorHz = settingMHz(known->floor) * 1e6;
    // A board whose limit equals the lowest clock still fits.
    if (static_cast<double>(board.maxWorkingHz) < floorHz)
        problems.push_back({"slower_than_controller",
                            "max_working_hz = " + std::to_string(board.maxWorkingHz) +
                                " lies below the lowest clock of controller kind " + std::to_string(known->kind) +
                                " (" + formatHz(floorHz) +
                                "): every clock the library can set is too fast for this board",
                            {}});
    return problems;
}

}  // namespace morlo::tool
