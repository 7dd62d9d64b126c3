// vesk-cli's answers about an archive's recovery data: where the recovery
// volumes are, and what the rebuild of lost pieces is doing.
#include "cli/Console.h"
#include "cli/PathNames.h"
#include "cli/Terminal.h"
#include "cli/UnpackPrompts.h"

engine::UnpackAnswer UnpackPrompts::WhereIsRecovery(const engine::RecoveryProblem& problem,
                                                    std::string& folder) {
    if (!CanAsk()) {
        return engine::UnpackAnswer::Fail;
    }
    m_console.Bar().Clear();
    // Each slice found so far lowers the need by one: with 3 lost pieces and 1 slice found the
    // question asks for 2 more recovery volumes. The sizes are unsigned, so slicesFound has to
    // stay below the number lost.
    const std::size_t needed = problem.lost.size() - problem.slicesFound;
    const auto answer = Terminal::Ask(
        "Insert Recovery Disk or Enter\nPathname for " + std::to_string(needed) +
        (needed == 1 ? " more recovery volume" : " more recovery volumes") + " (" +
        std::to_string(problem.slicesFound) + " found) to rebuild " +
        std::to_string(problem.lost.size()) + (problem.lost.size() == 1 ? " piece" : " pieces") +
        "\n[" + cli::Printable(m_proposedDir) +
        "] (Enter to use it, a directory, or q to cancel): ");
    // As in WhereIsPiece, a missing answer or a bare q cancels; other text is taken as a
    // directory.
    if (!answer || *answer == "q" || *answer == "Q") {
        return engine::UnpackAnswer::Cancel;
    }
    if (!answer->empty()) {
        // The folder is kept in the field shared with the next-disk question, so it becomes the
        // default offered there as well.
        m_proposedDir = *answer;
    }
    folder = m_proposedDir;
    return engine::UnpackAnswer::Go;
}

void UnpackPrompts::RebuildFailed(const std::string& why) {
    m_console.Bar().Clear();
    // Say follows this with what the run leaves behind; the run itself is not abandoned here.
    Say("The lost pieces cannot be rebuilt: " + why +
        ". Give the folders of the recovery disks with --from.");
}

void UnpackPrompts::Rebuilding(const std::vector<std::string>& lost, const std::string& output) {
    std::string names;
    for (const std::string& name : lost) {
        names += (names.empty() ? "" : ", ") + cli::Printable(name);
    }
    m_console.Bar().Clear();
    m_console.Note("Rebuilding " + names + " from the recovery data into " +
                   (lost.size() == 1 ? "its place" : "their places") + " in " +
                   cli::Printable(output) +
                   ", from the pieces joined there: no more room is taken than the output's.");
}
