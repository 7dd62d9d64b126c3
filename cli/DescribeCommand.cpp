// describe: a lost description written again from the pieces it would name.
#include "cli/DescribeCommand.h"

#include "cli/Console.h"
#include "cli/ExitCode.h"
#include "cli/PathNames.h"
#include "cli/PieceArgument.h"
#include "engine/ArchiveEngine.h"
#include "engine/ChecksumFile.h"
#include "engine/ChecksumVerdict.h"
#include "engine/DecimalNumbers.h"
#include "engine/DescriptionBytes.h"
#include "engine/PieceNames.h"
#include "platform/File.h"
#include "platform/FileError.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <algorithm>
#include <map>

namespace {

// A checksum file longer than this is no archive's (65,535 lines of about 80 bytes).
constexpr std::uint64_t kLongestChecksumFile = 16u << 20;

std::string Pieces(std::uint64_t n) {
    return engine::WithThousands(n) + (n == 1 ? " piece" : " pieces");
}

class DescribeRun {
public:
    DescribeRun(const Options& options, Console& console)
        : m_options(options), m_console(console) {}

    int Run();

private:
    // The steps of a run, each false once it has said why the run ends there:
    // the pieces beside the one named and the description's place; the
    // joined file's name; the checksum file's verdict on them; the pieces'
    // lengths; the description written.
    bool FindArchive();
    bool ChooseStoredName();
    bool ChecksumsAgree();
    bool MeasurePieces();
    bool WriteDescription();
    // What the pieces found say of themselves, and what was written.
    void SayFindings();
    std::string LastShown() const { return Shown(m_found.rbegin()->second); }
    // The pieces of the base in the folder, by number: names equal to the
    // base's but for case count too, as a FAT disk gives them back.
    void FindPieces();
    // The whole file's name in the checksum file: a line for a name that is
    // not one of the pieces'. "" when there is none or the file cannot be read.
    std::string WholeFileName(const std::vector<std::string>& pieces) const;
    // A name beside the piece, as the user named the piece: photos.vsk for
    // photos.001, /arch/photos.vsk for /arch/photos.001.
    std::string Beside(const std::string& name) const {
        return platform::LastSeparator(m_options.description) == std::string::npos
                   ? name
                   : platform::JoinPath(m_piece.folder, name);
    }
    std::string Shown(const std::string& name) const { return Printable(Beside(name)); }
    static std::string Printable(const std::string& text) { return cli::Printable(text); }

    const Options& m_options;
    Console& m_console;
    cli::PieceArgument m_piece;
    std::map<std::uint32_t, std::string> m_found; // number: the name it has here
    std::uint32_t m_count = 0;                    // the highest number found
    std::string m_description;                    // where the description goes
    std::vector<std::string> m_pieces;            // the names it gives the pieces
    std::string m_stored;                         // the joined file's name
    bool m_named = false;                         // given or found, not made up
    engine::ChecksumVerdict m_verdict;
    std::uint64_t m_lastLength = 0;
    std::uint64_t m_longestBefore = 0;
    bool m_anyBefore = false;
};

void DescribeRun::FindPieces() {
    for (const std::string& entry : platform::NamesInFolder(m_piece.folder)) {
        const auto piece = cli::ReadPieceArgument(entry);
        if (!piece || !platform::SameNameIgnoringCase(piece->base, m_piece.base)) {
            continue;
        }
        const auto kind = platform::KindOfEntry(platform::JoinPath(m_piece.folder, entry));
        if (kind != platform::EntryKind::RegularFile && kind != platform::EntryKind::SymbolicLink) {
            continue;
        }
        // The name in the case asked for wins over another.
        auto [at, added] = m_found.emplace(piece->number, entry);
        if (!added && piece->base == m_piece.base) {
            at->second = entry;
        }
    }
}

std::string DescribeRun::WholeFileName(const std::vector<std::string>& pieces) const {
    const std::string path = engine::ChecksumFile::PathFor(
        platform::JoinPath(m_piece.folder, m_piece.DescriptionName()));
    platform::File file;
    if (!file.Open(path) || file.GetLength() > kLongestChecksumFile) {
        return {};
    }
    std::string text(static_cast<std::size_t>(file.GetLength()), '\0');
    text.resize(file.Read(text.data(), text.size()));
    const auto lines = engine::ChecksumFile::Parse(text);
    if (!lines) {
        return {};
    }
    for (const auto& line : *lines) {
        // A line for a piece beyond those here is a piece's, not the whole file's.
        const auto piece = cli::ReadPieceArgument(line.name);
        const bool pieceName = std::find(pieces.begin(), pieces.end(), line.name) != pieces.end() ||
                               (piece && piece->folder == "." && piece->base == m_piece.base);
        if (!pieceName) {
            return line.name;
        }
    }
    return {};
}

bool DescribeRun::FindArchive() {
    const std::string& given = m_options.description;
    const auto piece = cli::ReadPieceArgument(given);
    if (!piece) {
        m_console.Error(Printable(given) +
                        ": not a piece's name; give one of the archive's pieces, such as "
                        "photos.001.");
        return false;
    }
    m_piece = *piece;
    FindPieces();
    if (m_found.empty()) {
        // The system's word for the piece named, then what else was looked for.
        platform::File named;
        const std::string reason =
            named.Open(given) ? std::string("not a file") : named.FailureReason();
        m_console.Error(Printable(given) + ": " + reason + ", nor any other piece " +
                        Printable(m_piece.base) + "NNN beside it.");
        return false;
    }
    m_count = m_found.rbegin()->first;
    m_description = Beside(m_piece.DescriptionName());
    if (platform::KindOfEntry(m_description) != platform::EntryKind::Missing && !m_options.force) {
        const std::string shown = Printable(m_description);
        m_console.Error(shown + ": already there; vesk-cli list " + shown +
                        " reads it, --force replaces it.");
        return false;
    }
    // The names the description will give the pieces, as unpack looks for them.
    for (std::uint32_t k = 1; k <= m_count; ++k) {
        m_pieces.push_back(m_piece.base + engine::FormatPieceNumber(k));
    }
    return true;
}

bool DescribeRun::ChooseStoredName() {
    m_stored = m_options.storedName;
    if (m_stored.empty()) {
        m_stored = WholeFileName(m_pieces);
    }
    m_named = !m_stored.empty();
    if (!m_named) {
        m_stored = m_piece.base.substr(0, m_piece.base.size() - 1);
    }
    const std::size_t longest =
        m_options.textForm ? engine::kLongestTextName : engine::kLongestBinaryName;
    if (m_stored.size() > longest) {
        m_console.Error("--name " + Printable(m_stored) + ": a description " +
                        (m_options.textForm ? "in the text form" : "") + " keeps at most " +
                        std::to_string(longest) + " bytes of a name; give a shorter one.");
        return false;
    }
    return true;
}

bool DescribeRun::ChecksumsAgree() {
    const std::string checksums = engine::ChecksumFile::PathFor(m_description);
    m_verdict = engine::ChecksumVerdict::Judge(checksums, m_pieces, m_stored);
    if (m_verdict.state != engine::ChecksumVerdict::State::Unusable) {
        return true;
    }
    const std::string shownChecksums = Printable(checksums);
    if (m_verdict.problem == engine::ChecksumVerdict::Problem::CountDisagrees &&
        m_verdict.listedPieces > m_count) {
        m_console.Error(shownChecksums + ": lists " + Pieces(m_verdict.listedPieces) +
                        ", and the pieces here end at " + LastShown() + "; put the missing " +
                        (m_verdict.listedPieces - m_count == 1 ? "one" : "ones") +
                        " beside it and describe again. Nothing was written.");
    } else {
        m_console.Error(shownChecksums + ": " + Printable(m_verdict.reason) +
                        "; it does not fit the pieces here. Nothing was written.");
    }
    return false;
}

bool DescribeRun::MeasurePieces() {
    for (const auto& [k, name] : m_found) {
        platform::File file;
        if (!file.Open(platform::JoinPath(m_piece.folder, name))) {
            m_console.Error(Shown(name) + ": " + file.FailureReason());
            return false;
        }
        if (k == m_count) {
            m_lastLength = file.GetLength();
        } else {
            m_longestBefore = std::max(m_longestBefore, file.GetLength());
            m_anyBefore = true;
        }
    }
    return true;
}

bool DescribeRun::WriteDescription() {
    const std::string bytes = engine::DescriptionBytes(
        m_options.textForm ? DescriptionFormat::Text : DescriptionFormat::Binary, m_stored,
        m_count);
    platform::File file;
    if (file.Create(m_description)) {
        file.Write(bytes.data(), bytes.size());
        if (file.Commit(m_options.force, true)) {
            return true;
        }
    }
    m_console.Error(Printable(m_description) + ": " + file.FailureReason());
    return false;
}

void DescribeRun::SayFindings() {
    const std::string shownDescription = Printable(m_description);
    const std::string shownChecksums = Printable(engine::ChecksumFile::PathFor(m_description));
    std::vector<std::string> missing;
    for (std::uint32_t k = 1; k <= m_count; ++k) {
        if (m_found.count(k) == 0) {
            missing.push_back(Shown(m_pieces[k - 1]));
        }
    }
    if (!missing.empty()) {
        std::string names = missing[0];
        if (missing.size() > 1) {
            names += " and " + std::to_string(missing.size() - 1) + " more";
        }
        m_console.Warning(names + (missing.size() == 1 ? " is" : " are") +
                          " not here: unpack asks for " + (missing.size() == 1 ? "it." : "them."));
    }
    if (m_verdict.state == engine::ChecksumVerdict::State::Usable) {
        m_console.Note("Checked against " + shownChecksums + ": it lists these " + Pieces(m_count) +
                       "; vesk-cli verify " + shownDescription + " checks their bytes.");
    } else {
        m_console.Note("No checksum file (" + shownChecksums +
                       "): nothing shows that these pieces are all of one archive.");
        if (m_anyBefore && m_lastLength >= m_longestBefore) {
            m_console.Warning(LastShown() + " is as long as the pieces before it, so it may not " +
                              "be the last: a missing last disk cannot be seen. Look for " +
                              Shown(m_piece.base + engine::FormatPieceNumber(m_count + 1)) +
                              " on your other disks.");
        }
    }
    if (!m_named) {
        m_console.Note("The joined file will be called " + Printable(m_stored) +
                       "; describe --force --name NAME gives it its own name.");
    }
    m_console.Status("Wrote " + shownDescription + ": " + Pieces(m_count) + " of " +
                     Printable(m_stored) + ".");
}

int DescribeRun::Run() {
    if (!FindArchive() || !ChooseStoredName() || !ChecksumsAgree() || !MeasurePieces() ||
        !WriteDescription()) {
        return kExitFailed;
    }
    SayFindings();
    return kExitDone;
}

} // namespace

int RunDescribeCommand(const Options& options, Console& console) {
    try {
        return DescribeRun(options, console).Run();
    } catch (const platform::FileError& error) {
        console.FileFailure(error);
        return kExitFailed;
    }
}
