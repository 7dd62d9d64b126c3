#include "cli/Options.h"

#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr std::uint64_t kMaxSize = 4294967295u;
constexpr std::uint32_t kFloppySize = CArchiveEngine::kFloppyDiskSize;
constexpr std::uint32_t kZipSize = CArchiveEngine::kZipDiskSize;
constexpr std::uint32_t kZipCluster = 2048;

// floppy, zip, N, NK or NM; the error text is empty when the size is good.
std::string ParseSize(std::string_view text, Options& options) {
    if (text == "floppy") {
        options.pieceSize = kFloppySize;
        if (!options.clusterGiven) {
            options.clusterSize = 512;
        }
        return {};
    }
    if (text == "zip") {
        options.pieceSize = kZipSize;
        if (!options.clusterGiven) {
            options.clusterSize = kZipCluster;
        }
        return {};
    }
    std::uint64_t unit = 1;
    if (!text.empty() && (text.back() == 'K' || text.back() == 'k')) {
        unit = 1024;
        text.remove_suffix(1);
    } else if (!text.empty() && (text.back() == 'M' || text.back() == 'm')) {
        unit = 1048576;
        text.remove_suffix(1);
    }
    auto value = engine::ParseDigitsOnly(text);
    if (!value) {
        return "--size takes floppy, zip, or a number of bytes with an optional K or M";
    }
    if (*value == 0) {
        return "--size 0: a piece must hold at least one byte";
    }
    if (*value * unit > kMaxSize) {
        return "--size: the largest piece size is 4,294,967,295 bytes";
    }
    options.pieceSize = static_cast<std::uint32_t>(*value * unit);
    return {};
}

std::string ParseCluster(std::string_view text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    if (!value || *value > kMaxSize) {
        return "--cluster takes a number of bytes, at most 4,294,967,295";
    }
    if (*value == 0) {
        return "--cluster 0: a cluster must hold at least one byte";
    }
    options.clusterSize = static_cast<std::uint32_t>(*value);
    options.clusterGiven = true;
    return {};
}

// The memory limits the settings offer, in megabytes, in the order of their index.
std::string ParseMemory(std::string_view text, Options& options) {
    static constexpr std::uint32_t kMegabytes[] = {1, 2, 4, 8, 16};
    auto value = engine::ParseDigitsOnly(text);
    for (std::uint16_t i = 0; value && i < 5; ++i) {
        if (*value == kMegabytes[i]) {
            options.memoryIndex = i;
            options.bufferLimit = kMegabytes[i] * 1048576u;
            return {};
        }
    }
    return "--memory takes 1, 2, 4, 8 or 16 (megabytes)";
}

class Parser {
public:
    Parser(int argc, const char* const argv[]) : m_args(argv + 1, argv + argc) {}

    Options Run();

private:
    bool Fail(std::string text) {
        if (m_options.error.empty()) {
            m_options.error = std::move(text);
        }
        return false;
    }
    // The value of an option: after '=' in the same word, or the next word.
    std::optional<std::string> Value(const std::string& name, std::optional<std::string> inline_);
    bool TakeOption(const std::string& word);
    bool TakePositional(const std::string& word);
    bool CheckComplete();

    std::vector<std::string> m_args;
    std::size_t m_next = 0;
    std::vector<std::string> m_positionals;
    Options m_options;
};

std::optional<std::string> Parser::Value(const std::string& name,
                                         std::optional<std::string> inline_) {
    if (inline_) {
        return inline_;
    }
    if (m_next >= m_args.size()) {
        Fail(name + " needs a value");
        return std::nullopt;
    }
    return m_args[m_next++];
}

bool Parser::TakeOption(const std::string& word) {
    using Command = Options::Command;
    std::string name = word;
    std::optional<std::string> inline_;
    auto eq = word.find('=');
    if (word.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = word.substr(0, eq);
        inline_ = word.substr(eq + 1);
    }
    const Command command = m_options.command;
    auto flagOnly = [&](bool& flag) {
        if (inline_) {
            return Fail(name + " takes no value");
        }
        flag = true;
        return true;
    };
    auto withValue = [&](auto parse) {
        auto value = Value(name, inline_);
        if (!value) {
            return false;
        }
        std::string problem = parse(*value);
        return problem.empty() || Fail(problem);
    };

    if (name == "--help" || name == "-h") {
        m_options.command = Command::Help;
        return true;
    }
    if (name == "--version") {
        m_options.command = Command::Version;
        return true;
    }
    if (name == "-q" || name == "--quiet") {
        return flagOnly(m_options.quiet);
    }
    if (command == Command::Pack) {
        if (name == "-o") {
            return withValue([&](const std::string& v) {
                m_options.description = v;
                return v.empty() ? std::string("-o needs a file name") : std::string();
            });
        }
        if (name == "--size") {
            return withValue([&](const std::string& v) { return ParseSize(v, m_options); });
        }
        if (name == "--cluster") {
            return withValue([&](const std::string& v) { return ParseCluster(v, m_options); });
        }
        if (name == "--memory") {
            return withValue([&](const std::string& v) { return ParseMemory(v, m_options); });
        }
        if (name == "--text") {
            return flagOnly(m_options.textForm);
        }
        if (name == "--prompt") {
            return flagOnly(m_options.promptEachPiece);
        }
        if (name == "--no-include") {
            bool set = false;
            bool ok = flagOnly(set);
            m_options.includeDescription = !set;
            return ok;
        }
        if (name == "--force") {
            return flagOnly(m_options.force);
        }
    }
    if (command == Command::Unpack) {
        if (name == "-o") {
            return withValue([&](const std::string& v) {
                m_options.output = v;
                return v.empty() ? std::string("-o needs a file name") : std::string();
            });
        }
        if (name == "--from") {
            return withValue([&](const std::string& v) {
                m_options.fromDirs.push_back(v);
                return v.empty() ? std::string("--from needs a directory") : std::string();
            });
        }
        if (name == "--force") {
            return flagOnly(m_options.force);
        }
        if (name == "--no-prompt") {
            return flagOnly(m_options.noPrompt);
        }
        if (name == "--ignore-lengths") {
            return flagOnly(m_options.ignoreLengths);
        }
        if (name == "--memory") {
            return withValue([&](const std::string& v) { return ParseMemory(v, m_options); });
        }
    }
    if (command == Command::None) {
        return Fail("unknown option " + name + "; a command comes first: pack, list or unpack");
    }
    return Fail("unknown option " + name);
}

bool Parser::TakePositional(const std::string& word) {
    using Command = Options::Command;
    if (m_options.command == Command::None) {
        if (word == "pack") {
            m_options.command = Command::Pack;
        } else if (word == "list") {
            m_options.command = Command::List;
        } else if (word == "unpack") {
            m_options.command = Command::Unpack;
        } else {
            return Fail("unknown command " + word + "; the commands are pack, list and unpack");
        }
        return true;
    }
    m_positionals.push_back(word);
    return true;
}

bool Parser::CheckComplete() {
    using Command = Options::Command;
    switch (m_options.command) {
    case Command::None:
        return Fail("no command given; the commands are pack, list and unpack");
    case Command::Help:
    case Command::Version:
        return true;
    case Command::Pack:
    case Command::List:
    case Command::Unpack:
        break;
    }
    const char* what = m_options.command == Command::Pack   ? "pack needs the file to split"
                       : m_options.command == Command::List ? "list needs a description file"
                                                            : "unpack needs a description file";
    if (m_positionals.empty()) {
        return Fail(what);
    }
    if (m_positionals.size() > 1) {
        return Fail("one file only; unexpected " + m_positionals[1]);
    }
    if (m_positionals[0].empty()) {
        return Fail(what);
    }
    if (m_options.command == Command::Pack) {
        m_options.source = m_positionals[0];
    } else {
        m_options.description = m_positionals[0];
    }
    return true;
}

Options Parser::Run() {
    bool onlyPositionals = false;
    while (m_next < m_args.size()) {
        const std::string word = m_args[m_next++];
        bool ok;
        if (onlyPositionals || word == "-" || word.empty() || word[0] != '-') {
            ok = TakePositional(word);
        } else if (word == "--") {
            onlyPositionals = true;
            ok = true;
        } else {
            ok = TakeOption(word);
        }
        if (!ok) {
            return m_options;
        }
        if (m_options.command == Options::Command::Help ||
            m_options.command == Options::Command::Version) {
            return m_options; // whatever follows is not looked at
        }
    }
    CheckComplete();
    return m_options;
}

} // namespace

Options Options::Parse(int argc, const char* const argv[]) {
    return Parser(argc, argv).Run();
}

const char* UsageText() {
    return "Usage:\n"
           "  vesk-cli pack SOURCE [-o DESCRIPTION] [--size floppy|zip|N|NK|NM] [--cluster N]\n"
           "                [--text] [--no-include] [--prompt] [--force] [--memory 1|2|4|8|16]\n"
           "  vesk-cli list DESCRIPTION\n"
           "  vesk-cli unpack DESCRIPTION [-o OUTPUT|-] [--from DIR]... [--force] [--no-prompt]\n"
           "                [--ignore-lengths] [--memory 1|2|4|8|16]\n"
           "  vesk-cli --help | --version\n"
           "\n"
           "pack     splits SOURCE into pieces no larger than --size (default floppy,\n"
           "         1,457,664 bytes; zip is 100,431,872) beside the description file\n"
           "         (default ./NAME.vsk; -o DIR or DIR/ puts it in that folder). --cluster\n"
           "         sets the disk's cluster size (512, 2048 with zip); --text writes the\n"
           "         text form; --no-include does not keep room for the description on\n"
           "         the first disk; --prompt asks for each disk (Enter continues, q\n"
           "         cancels) and asks before replacing a file found on it (y or n).\n"
           "         When the description or a piece already exists, nothing is written\n"
           "         unless --force replaces them; other files with piece names are left\n"
           "         alone and named in a warning.\n"
           "list     prints the stored name and the piece names.\n"
           "unpack   joins the pieces into OUTPUT (default: the stored name, here, or in\n"
           "         -o DIR; -o - writes to standard output, such as a pipe into tar).\n"
           "         A missing piece is looked for in each --from DIR in order, then\n"
           "         asked for on a terminal unless --no-prompt. --force replaces an\n"
           "         existing OUTPUT. A piece whose length does not fit the others stops\n"
           "         the run unless --ignore-lengths joins it as it is.\n"
           "--memory sets the transfer buffer in megabytes (default 2).\n"
           "-q       prints no progress and no closing text; errors are still shown.\n"
           "\n"
           "Pieces, descriptions and outputs are written as .NAME.vesk-partial-XXXXXX in\n"
           "their folder and take their name only when complete. When a run fails, is\n"
           "cancelled or is interrupted, the file being written is removed and an earlier\n"
           "file of its name stays as it was (pack --force removes an earlier description\n"
           "when the first piece begins, so that none describes a mix of pieces). The\n"
           "output is flushed to its disk before \"Vesk Archive Unpacked\". Only a file or\n"
           "a link is ever replaced (the link itself, never what it points to); a folder,\n"
           "FIFO, device or socket in the way is refused.\n"
           "\n"
           "Exit status: 0 done, 1 failed, 2 usage error, 3 cancelled; after Ctrl+C,\n"
           "kill or a closed terminal 130, 143 or 129 (128 plus the signal's number).\n";
}
