/*
 * Turns the command line into an Options value and builds the usage text, both from the tables
 * kCommands and kOptions. Parser walks the words once: a word is either a positional or an option,
 * whose row is found by its spelling and the command read so far, and the row's take function
 * checks the value and stores it. The first error stops the walk and is left in Options::error;
 * conflicts that only the whole line can show are tested at its end. A new row in kOptions is
 * therefore parsed and, unless hidden, shown in the synopsis.
 */
#include "cli/Options.h"

#include "cli/SizeArgument.h"
#include "engine/ArchiveEngine.h"
#include "engine/DecimalNumbers.h"
#include "engine/StatusTexts.h"

#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>

namespace {

using Command = Options::Command;

// The largest piece and cluster size: they are kept in 32 bits.
constexpr std::uint64_t kMaxSize = UINT32_MAX;

// What an option does with the value it was given ("" for a flag): the text
// says what is wrong with it, and is empty when nothing is.
using Take = std::string (*)(const std::string& value, Options& options);

// A preset's name or a number with an optional unit; a preset brings its
// cluster size unless --cluster gives one.
std::string TakeSize(const std::string& given, Options& options) {
    std::string problem;
    // When there is no size, the text ParseSize left in problem becomes the option's error.
    auto size = cli::ParseSize(given, problem);
    if (!size) {
        return problem;
    }
    options.pieceSize = size->bytes;
    // Lets CheckComplete refuse --size together with --pieces.
    options.sizeGiven = true;
    // The order of the two options does not matter. In --cluster 4096 --size zip the flag is
    // already set and the preset leaves the 4096 alone; in --size zip --cluster 4096 the preset's
    // value is stored first and TakeCluster then overwrites it.
    if (size->preset != nullptr && !options.clusterGiven) {
        options.clusterSize = size->preset->clusterSize;
    }
    return {};
}

// The range is tested before the cast to 32 bits, so a number that is too large is refused and not
// cut down to a smaller one. Zero has to be refused because CheckComplete reads a pieceCount of 0
// as --pieces not given.
std::string TakePieces(const std::string& text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    if (!value || *value == 0 || *value > CArchiveEngine::kMaxPieces) {
        return "--pieces takes a number of pieces from 1 to " +
               engine::WithThousands(CArchiveEngine::kMaxPieces);
    }
    options.pieceCount = static_cast<std::uint32_t>(*value);
    return {};
}

std::string TakeCluster(const std::string& text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    // The largest number taken is 4,294,967,295; one more would become 0 in the cast below.
    if (!value || *value > kMaxSize) {
        return "--cluster takes a number of bytes, at most " + engine::WithThousands(kMaxSize);
    }
    if (*value == 0) {
        return "--cluster 0: a cluster must hold at least one byte";
    }
    options.clusterSize = static_cast<std::uint32_t>(*value);
    // Keeps a preset named by a later --size from replacing this number.
    options.clusterGiven = true;
    return {};
}

// Looks the number up in engine::kMemoryLimits and stores both its index and its byte count. The
// two describe the same entry and must be set together.
std::string TakeMemory(const std::string& text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    // Testing value in the loop condition sends text that is not a number straight to the error at
    // the end.
    for (std::uint16_t i = 0; value && i < std::size(engine::kMemoryLimits); ++i) {
        // The table holds bytes and the option megabytes: --memory 4 looks for an entry of 4 *
        // 1,048,576 = 4,194,304.
        if (*value * 1048576u == engine::kMemoryLimits[i]) {
            options.memoryIndex = i;
            options.bufferLimit = engine::kMemoryLimits[i];
            return {};
        }
    }
    return "--memory takes 1, 2, 4, 8 or 16 (megabytes)";
}

// -o names the description with pack, the output with unpack and a folder with protect and repair,
// so each meaning has its own take function and its own row in kOptions. An empty name is stored
// as well, but the error returned with it ends the parse.
std::string TakeDescription(const std::string& text, Options& options) {
    options.description = text;
    return text.empty() ? "-o needs a file name" : "";
}

std::string TakeName(const std::string& text, Options& options) {
    options.storedName = text;
    if (text.empty()) {
        return "--name needs the joined file's name";
    }
    // "." and ".." contain no separator and would name folders, so they are tested apart. The
    // length 3 makes the NUL part of the set of refused characters; without it the string would
    // end before the NUL and hold only the slash and the backslash.
    if (text == "." || text == ".." ||
        text.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
        return "--name " + text + ": the joined file's name, without a folder";
    }
    return {};
}

std::string TakeOutput(const std::string& text, Options& options) {
    options.output = text;
    return text.empty() ? "-o needs a file name" : "";
}

// Appends where the other take functions overwrite, because --from may be given several times.
// fromDirs keeps the order of the command line, which is the order the usage text promises for the
// search.
std::string TakeFrom(const std::string& text, Options& options) {
    options.fromDirs.push_back(text);
    return text.empty() ? "--from needs a directory" : "";
}

// Stores into the same member as TakeOutput; only the wording of the error differs.
std::string TakeOutputFolder(const std::string& text, Options& options) {
    options.output = text;
    return text.empty() ? "-o needs a directory" : "";
}

// pack --recovery 0 is a pack without recovery disks.
std::string TakePackRecovery(const std::string& text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    if (!value || *value > 3) {
        return "--recovery takes 0 to 3: with more, PAR 2.0 cannot rebuild every choice of "
               "lost disks";
    }
    options.recoveryCount = static_cast<std::size_t>(*value);
    return {};
}

// For protect, which has nothing to make with 0. Refusing 0 here also lets CheckComplete read a
// recoveryCount of 0 as the option not given.
std::string TakeRecovery(const std::string& text, Options& options) {
    auto value = engine::ParseDigitsOnly(text);
    if (!value || *value < 1 || *value > 3) {
        return "--recovery takes 1, 2 or 3: with more, PAR 2.0 cannot rebuild every choice of "
               "lost disks";
    }
    options.recoveryCount = static_cast<std::size_t>(*value);
    return {};
}

// The member to set is a template argument, so each instance is an ordinary function that fits
// Take and can stand in the constexpr table. The value needs no look: TakeOption refuses one for a
// flag before it calls this.
template <bool Options::*Field> std::string TakeFlag(const std::string&, Options& options) {
    options.*Field = true;
    return {};
}

// Clears a member, which TakeFlag cannot do. The hidden --checksum sets the same member, so the
// later of the two on the command line wins.
std::string TakeNoChecksum(const std::string&, Options& options) {
    options.writeChecksums = false;
    return {};
}

std::string TakeNoInclude(const std::string&, Options& options) {
    options.includeDescription = false;
    return {};
}

// Ends the parse by making Help or Version the command, at which Parser::Run returns. The two
// assignments must stay in this order, since the second overwrites the command the first one
// saves. With no command word before it, --help leaves helpFor at Command::None, the value for
// which UsageText describes every command.
template <Command Ending> std::string TakeEnding(const std::string&, Options& options) {
    options.helpFor = options.command; // vesk-cli pack --help: the help of pack alone
    options.command = Ending;
    return {};
}

// The commands an option is taken with, one bit each.
constexpr unsigned Bit(Command command) {
    // Holds as long as the enumerators of Options::Command stay within 0 to 31, the bits of a
    // 32-bit unsigned.
    return 1u << static_cast<unsigned>(command);
}
// Masks for the rows of kOptions, joined with | where a row serves several commands. There is none
// for list, whose options are just those of kAnywhere.
constexpr unsigned kPack = Bit(Command::Pack);
constexpr unsigned kUnpack = Bit(Command::Unpack);
constexpr unsigned kVerify = Bit(Command::Verify);
constexpr unsigned kDescribe = Bit(Command::Describe);
constexpr unsigned kProtect = Bit(Command::Protect);
constexpr unsigned kRepair = Bit(Command::Repair);
// Before the command word too: vesk-cli -q pack ..., vesk-cli --help.
constexpr unsigned kAnywhere = Bit(Command::None) | kPack | Bit(Command::List) | kUnpack | kVerify |
                               kDescribe | kProtect | kRepair;

// Tells Parser::TakeOption how to treat a value before it calls the row's take function.
enum class Form {
    Flag,   // refuses a value: --text=yes is an error
    Value,  // --size 5K or --size=5K; the next word is the value whatever it looks like
    Ending, // --help, --version: nothing after it is looked at, a value after '=' neither
};

// How the synopsis of its commands shows an option.
enum class Synopsis { Hidden, Once, Repeated, Required };

// One spelling and what it means for a set of commands. A spelling may have several rows, as -o
// and --force do, provided that no command is in two of them; the static_assert after the table
// holds it to that.
struct OptionRow {
    const char* name; // the spelling the usage text shows
    // Made with Bit. FindOption passes over the row unless the current command's bit is set here.
    unsigned commands;
    Form form;
    // Called once the form has been checked. A text that is not empty becomes the error of the
    // whole parse.
    Take take;
    // SynopsisOf appends this without testing it, so a row of Form::Value that is not hidden must
    // not leave it null.
    const char* placeholder = nullptr; // Form::Value: what the synopsis writes after the name
    Synopsis synopsis = Synopsis::Once;
    // The option's own line in the usage text, for one that means the same
    // with every command; nullptr where its command's paragraph explains it.
    const char* help = nullptr;
    // Spells accepts it on the command line; the usage text shows only name.
    const char* alias = nullptr; // another spelling
};

// Every option vesk-cli takes. The synopsis shows a command's options in this order.
constexpr OptionRow kOptions[] = {
    {"-o", kPack, Form::Value, TakeDescription, "DESCRIPTION"},
    {"--size", kPack, Form::Value, TakeSize, "SIZE"},
    {"--pieces", kPack, Form::Value, TakePieces, "N"},
    {"--cluster", kPack, Form::Value, TakeCluster, "N"},
    {"--text", kPack, Form::Flag, TakeFlag<&Options::textForm>},
    {"--no-include", kPack, Form::Flag, TakeNoInclude},
    {"--prompt", kPack, Form::Flag, TakeFlag<&Options::promptEachPiece>},
    {"--force", kPack, Form::Flag, TakeFlag<&Options::force>},
    {"--ignore-space", kPack, Form::Flag, TakeFlag<&Options::ignoreSpace>},
    {"--no-checksum", kPack, Form::Flag, TakeNoChecksum},
    {"--whole-file-checksum", kPack, Form::Flag, TakeFlag<&Options::wholeFileChecksum>},
    {"--name", kPack, Form::Value, TakeName, "NAME"},
    {"--recovery", kPack, Form::Value, TakePackRecovery, "N"},
    // The default since checksum files are written unless --no-checksum.
    {"--checksum", kPack, Form::Flag, TakeFlag<&Options::writeChecksums>, nullptr,
     Synopsis::Hidden},

    {"-o", kUnpack, Form::Value, TakeOutput, "OUTPUT|-"},
    {"--from", kUnpack | kVerify | kRepair, Form::Value, TakeFrom, "DIR", Synopsis::Repeated},
    {"--force", kUnpack, Form::Flag, TakeFlag<&Options::force>},
    {"--no-prompt", kUnpack, Form::Flag, TakeFlag<&Options::noPrompt>},
    {"--ignore-lengths", kUnpack, Form::Flag, TakeFlag<&Options::ignoreLengths>},
    {"--no-verify", kUnpack, Form::Flag, TakeFlag<&Options::noVerify>},
    {"--rebuild", kUnpack, Form::Flag, TakeFlag<&Options::rebuild>},
    {"--whole-file", kVerify, Form::Flag, TakeFlag<&Options::wholeFile>},
    {"--recovery", kProtect, Form::Value, TakeRecovery, "N", Synopsis::Required},
    {"-o", kProtect | kRepair, Form::Value, TakeOutputFolder, "DIR"},

    {"--name", kDescribe, Form::Value, TakeName, "NAME"},
    {"--text", kDescribe, Form::Flag, TakeFlag<&Options::textForm>},
    {"--force", kDescribe, Form::Flag, TakeFlag<&Options::force>},

    {"--memory", kPack | kUnpack | kVerify | kProtect | kRepair, Form::Value, TakeMemory,
     "1|2|4|8|16", Synopsis::Once, "sets the transfer buffer in megabytes (default 2)."},
    {"-q", kAnywhere, Form::Flag, TakeFlag<&Options::quiet>, nullptr, Synopsis::Hidden,
     "prints no progress and no closing text; errors are still shown.", "--quiet"},
    {"--help", kAnywhere, Form::Ending, TakeEnding<Command::Help>, nullptr, Synopsis::Hidden,
     nullptr, "-h"},
    {"--version", kAnywhere, Form::Ending, TakeEnding<Command::Version>, nullptr, Synopsis::Hidden},
};

// With a string_view on the left, == compares characters. Two const char pointers would be
// compared by address.
constexpr bool Spells(const OptionRow& row, std::string_view name) {
    return name == row.name || (row.alias != nullptr && name == row.alias);
}

// Each spelling means one thing with each command, or the table could not be read.
constexpr bool EachNameOnceForEachCommand() {
    for (const OptionRow& a : kOptions) {
        for (const OptionRow& b : kOptions) {
            // Rows clash only where they share a command: --force for pack and --force for unpack
            // have no bit in common and pass. Asking b about both of a's spellings covers each
            // pairing of names and aliases, because Spells looks at b's name and alias alike.
            if (&a != &b && (a.commands & b.commands) != 0 &&
                (Spells(b, a.name) || (a.alias != nullptr && Spells(b, a.alias)))) {
                return false;
            }
        }
    }
    return true;
}
// A clash stops the build. At run time it would pass unnoticed, as FindOption takes the first row
// that fits and the second would never be reached for the command they share.
static_assert(EachNameOnceForEachCommand());

// The command is Command::None until the command word has been read, and only rows of kAnywhere
// carry that bit. So -q pack works, while --size 5K pack fails at --size. Returns nullptr when no
// row fits.
const OptionRow* FindOption(std::string_view name, Command command) {
    for (const OptionRow& row : kOptions) {
        if ((row.commands & Bit(command)) != 0 && Spells(row, name)) {
            return &row;
        }
    }
    return nullptr;
}

// A command's word with the texts that usage and errors need for it.
struct CommandRow {
    Command command;
    const char* name;
    const char* operand;        // as the usage text calls it
    const char* operandMissing; // the error when it is not given
};

// The order here is the order in the usage text and in the errors that list the commands. A
// command that CheckComplete lets through to RowOf needs a row, or it would be given the texts of
// pack.
constexpr CommandRow kCommands[] = {
    {Command::Pack, "pack", "SOURCE", "pack needs the file to split"},
    {Command::List, "list", "DESCRIPTION", "list needs a description file"},
    {Command::Unpack, "unpack", "DESCRIPTION", "unpack needs a description file"},
    {Command::Verify, "verify", "DESCRIPTION", "verify needs a description file"},
    {Command::Describe, "describe", "PIECE", "describe needs a piece of the archive"},
    {Command::Protect, "protect", "DESCRIPTION", "protect needs a description file"},
    {Command::Repair, "repair", "DESCRIPTION", "repair needs a description file"},
};

// The word must match exactly, case included: Pack or pac gives nullptr, and TakePositional then
// reports an unknown command.
const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : kCommands) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

const CommandRow& RowOf(Command command) {
    for (const CommandRow& row : kCommands) {
        if (row.command == command) {
            return row;
        }
    }
    return kCommands[0]; // not reached: only the commands of the table ask
}

// "pack, list, unpack, verify or describe", as errors name the commands.
std::string CommandNames(const char* lastJoin) {
    std::string text;
    for (std::size_t i = 0; i < std::size(kCommands); ++i) {
        if (i > 0) {
            // The last name is joined by lastJoin and the others by commas: with "or" the table
            // gives "pack, list, unpack, verify, describe, protect or repair".
            text += i + 1 == std::size(kCommands) ? std::string(" ") + lastJoin + " " : ", ";
        }
        text += kCommands[i].name;
    }
    return text;
}

// Reads one command line, once: Run uses up m_args and hands out m_options. A step that returns
// false has already recorded its error through Fail, so callers only have to stop.
class Parser {
public:
    explicit Parser(std::vector<std::string> arguments) : m_args(std::move(arguments)) {}

    Options Run();

private:
    // Keeps the first text and ignores later ones. The result is false in both cases, so that a
    // caller can record and stop in one statement, return Fail(...).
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
    // The next word not yet read. Run and Value both advance it, which is why a value taken by an
    // option does not come up again as a word of its own.
    std::size_t m_next = 0;
    // The words after the command that are not options. They are judged only at the end, so the
    // operand may stand before, between or after the options.
    std::vector<std::string> m_positionals;
    Options m_options;
};

std::optional<std::string> Parser::Value(const std::string& name,
                                         std::optional<std::string> inline_) {
    // An inline value counts even when it is empty: --name= passes "" on, which TakeName refuses,
    // and the next word is left unread.
    if (inline_) {
        return inline_;
    }
    if (m_next >= m_args.size()) {
        Fail(name + " needs a value");
        return std::nullopt;
    }
    // Steps past the value, so Run goes on with the word after it. In unpack a.vsk -o - the dash
    // is consumed here and does not become a second operand.
    return m_args[m_next++];
}

// Splits the word into a name and perhaps an inline value, finds the row, checks the value against
// the row's form and lets the take function store it. Run passes only words that begin with - and
// are longer than that one character.
bool Parser::TakeOption(const std::string& word) {
    // --name=value; a short option never takes its value after '='.
    std::string name = word;
    std::optional<std::string> inline_;
    auto eq = word.find('=');
    // rfind with position 0 tests whether the word starts with the two dashes. Only the first =
    // splits, so --name=a=b gives the value a=b.
    if (word.rfind("--", 0) == 0 && eq != std::string::npos) {
        name = word.substr(0, eq);
        inline_ = word.substr(eq + 1);
    }
    // -oDIR: a short option that takes a value may have it in the same word.
    if (word.size() > 2 && word[1] != '-') {
        // Only an option with a value is split this way. -oDIR becomes -o with DIR, while -qx
        // stays whole, since -q is a flag, and fails below as an unknown option.
        const OptionRow* shortRow = FindOption(word.substr(0, 2), m_options.command);
        if (shortRow != nullptr && shortRow->form == Form::Value) {
            name = word.substr(0, 2);
            inline_ = word.substr(2);
        }
    }
    const OptionRow* row = FindOption(name, m_options.command);
    if (row == nullptr) {
        // Before the command word an option may be unknown only because its command has not been
        // read, so the error says what has to come first.
        if (m_options.command == Command::None) {
            return Fail("unknown option " + name +
                        "; a command comes first: " + CommandNames("or"));
        }
        return Fail("unknown option " + name);
    }
    std::string value;
    switch (row->form) {
    case Form::Flag:
        if (inline_) {
            return Fail(name + " takes no value");
        }
        break;
    case Form::Value: {
        auto given = Value(name, inline_);
        // Value has already recorded why there is none.
        if (!given) {
            return false;
        }
        value = std::move(*given);
        break;
    }
    case Form::Ending:
        break;
    }
    // For a flag or an ending option value is still empty here.
    std::string problem = row->take(value, m_options);
    // Fail is called only when there is a problem, and its false then becomes the result.
    return problem.empty() || Fail(std::move(problem));
}

// The first word that is not an option is the command, and from then on FindOption looks options
// up for it. Later words are operands, even one spelled like a command.
bool Parser::TakePositional(const std::string& word) {
    if (m_options.command == Command::None) {
        const CommandRow* row = FindCommand(word);
        if (row == nullptr) {
            return Fail("unknown command " + word + "; the commands are " + CommandNames("and"));
        }
        m_options.command = row->command;
        return true;
    }
    // A second operand is not refused yet, so pack a b --help still gives the help.
    m_positionals.push_back(word);
    return true;
}

// Holds the tests that need the whole line, then moves the operand into its member. Each failing
// test returns, so their order decides which message the user sees when several apply.
bool Parser::CheckComplete() {
    // There is no default, so that a compiler that warns of unhandled enumerators points here when
    // a command is added.
    switch (m_options.command) {
    case Command::None:
        return Fail("no command given; the commands are " + CommandNames("and"));
    case Command::Help:
    case Command::Version:
        return true;
    case Command::Pack:
    case Command::List:
    case Command::Unpack:
    case Command::Verify:
    case Command::Describe:
    case Command::Protect:
    case Command::Repair:
        break;
    }
    const char* missing = RowOf(m_options.command).operandMissing;
    if (m_positionals.empty()) {
        return Fail(missing);
    }
    if (m_positionals.size() > 1) {
        return Fail("one file only; unexpected " + m_positionals[1]);
    }
    // An empty word, as a quoted but unset shell variable gives, reaches the positionals through
    // Run. It gets the same message as no operand at all.
    if (m_positionals[0].empty()) {
        return Fail(missing);
    }
    // Options come in any order, so a conflict between two of them can be found only now.
    // writeChecksums holds what the last of --checksum and --no-checksum made it.
    if (m_options.command == Command::Pack && m_options.wholeFileChecksum &&
        !m_options.writeChecksums) {
        return Fail("--whole-file-checksum adds a line to the checksum file, which --no-checksum "
                    "leaves out; give one of them");
    }
    // pieceCount needs no flag of its own, since TakePieces never stores 0.
    if (m_options.command == Command::Pack && m_options.sizeGiven && m_options.pieceCount != 0) {
        return Fail("--size sets the pieces' length and --pieces their number; give one of them");
    }
    if (m_options.command == Command::Protect && m_options.recoveryCount == 0) {
        return Fail("protect needs --recovery N: how many recovery disks to make (1, 2 or 3)");
    }
    // Only the exact word - stands for standard input; ./- names a file and passes without --name.
    if (m_options.command == Command::Pack && m_positionals[0] == "-" &&
        m_options.storedName.empty()) {
        return Fail("pack - reads standard input, which has no name: give --name NAME, the "
                    "name unpack gives the joined file");
    }
    // Only pack reads a source. The other commands find their operand in description, describe
    // too, where it is the name of a piece.
    if (m_options.command == Command::Pack) {
        m_options.source = m_positionals[0];
    } else {
        m_options.description = m_positionals[0];
    }
    return true;
}

// Sorts each word into operand or option until an error, an ending option or the end of the words.
// The options come back in each case, and a failure shows only in their error member.
Options Parser::Run() {
    bool onlyPositionals = false;
    while (m_next < m_args.size()) {
        // m_next moves on before the word is handled, because Value expects it to point at the
        // word after the option.
        const std::string word = m_args[m_next++];
        bool ok;
        // A lone - is an operand, standard input for pack. After -- a leading dash no longer makes
        // an option, so pack -- -x.jpg splits a file named -x.jpg.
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
        // Returning here also skips CheckComplete, which would refuse pack --help for its missing
        // operand.
        if (m_options.command == Command::Help || m_options.command == Command::Version) {
            return m_options; // whatever follows is not looked at
        }
    }
    // The result can be dropped: a failure is in m_options.error, and the options are returned
    // either way.
    CheckComplete();
    return m_options;
}

// The usage text. Synopsis lines end before this column.
constexpr std::size_t kSynopsisWidth = 90;
// Where the synopsis of a command goes on in its next line.
const std::string kSynopsisIndent(16, ' ');
// Paragraphs begin with the command or option they are about in a column this wide.
constexpr std::size_t kLabelWidth = 9;

// Gives "[--text]" for a flag, "[--size SIZE]" for an option with a value, "[--from DIR]..." for
// one that may be repeated and "--recovery N" for a required one.
std::string SynopsisOf(const OptionRow& row) {
    std::string text = std::string("[") + row.name;
    if (row.form == Form::Value) {
        text += std::string(" ") + row.placeholder;
    }
    text += "]";
    if (row.synopsis == Synopsis::Required) {
        // Takes the brackets off again: "[--recovery N]" has 14 characters, and the 12 from index
        // 1 are "--recovery N".
        return text.substr(1, text.size() - 2);
    }
    if (row.synopsis == Synopsis::Repeated) {
        text += "...";
    }
    return text;
}

// Fills each line with as many options as fit, in the order of the table, and breaks only between
// options, so a placeholder stays beside its name.
std::string SynopsisOf(const CommandRow& command) {
    std::string text;
    std::string line = std::string("  vesk-cli ") + command.name + " " + command.operand;
    for (const OptionRow& row : kOptions) {
        if ((row.commands & Bit(command.command)) == 0 || row.synopsis == Synopsis::Hidden) {
            continue;
        }
        const std::string item = SynopsisOf(row);
        // The 1 is the space before the item. After a line of 75 characters an item of 13 makes 89
        // and stays; one of 14 makes 90 and starts the next line.
        if (line.size() + 1 + item.size() >= kSynopsisWidth) {
            text += line + "\n";
            line = kSynopsisIndent + item;
        } else {
            line += " " + item;
        }
    }
    // The line being filled has not been added yet. For list, whose options are all hidden, it is
    // the only one.
    return text + line + "\n";
}

// The options that end the command line, as in "--help | --version".
std::string EndingOptions() {
    std::string text;
    for (const OptionRow& row : kOptions) {
        if (row.form == Form::Ending) {
            // Only the first spelling is shown, so -h is left out.
            text += (text.empty() ? "" : " | ") + std::string(row.name);
        }
    }
    return text;
}

// Lines broken as given, each ended with a newline; all but the first are
// indented by `indent` spaces.
std::string Lines(std::initializer_list<std::string> lines, std::size_t indent = 0) {
    std::string text;
    bool first = true;
    for (const std::string& line : lines) {
        // The first line gets no indent because Paragraph has already filled that column with the
        // label.
        text += (first ? std::string() : std::string(indent, ' ')) + line + "\n";
        first = false;
    }
    return text;
}

// A paragraph about a command or an option, its name in the first column.
std::string Paragraph(const std::string& label, std::initializer_list<std::string> lines) {
    // "pack" is padded with 5 spaces and "--memory" with 1, so that both texts begin in column 9,
    // counted from 0. A label of 9 characters or more gets one space; the unsigned subtraction
    // would wrap for a longer one.
    const std::size_t pad = label.size() < kLabelWidth ? kLabelWidth - label.size() : 1;
    return label + std::string(pad, ' ') + Lines(lines, kLabelWidth);
}

// What pack does, with the options only it takes.
std::string AboutPack(const std::string& name) {
    // Sizes and cluster sizes that come from constants follow them when they change. The lines are
    // broken by hand, so a number of another width may call for new breaks.
    return Paragraph(name,
                     {"splits SOURCE into pieces no larger than --size (default floppy,",
                      engine::WithThousands(CArchiveEngine::kFloppyDiskSize) + " bytes; zip is " +
                          engine::WithThousands(CArchiveEngine::kZipDiskSize) + ", fat32 " +
                          engine::WithThousands(UINT32_MAX) + ", the largest",
                      "piece, cd 700 MiB) beside the description file (default ./NAME.vsk;",
                      "-o DIR or DIR/ puts it in that folder). SIZE is also a number of",
                      "bytes, or a number (1.5M) with K, M or G, which count in 1024s as",
                      "KiB, MiB and GiB do, or with KB, MB or GB, which count in 1000s.",
                      "--pieces N cuts SOURCE into N pieces of one length instead (the last",
                      "no longer), and keeps no room for the description on the first.",
                      "--cluster sets the disk's cluster size (" +
                          std::to_string(Options::kFloppyClusterSize) + ", " +
                          std::to_string(Options::kZipClusterSize) + " with zip and cd,",
                      "32768 with fat32); --text writes the text form; --no-include does",
                      "not keep room for the description on the first disk; --prompt asks",
                      "for each disk (Enter continues, q cancels) and asks before replacing",
                      "a file found on it (y or n).",
                      "A disk just mounted at a folder of its own is proposed (Enter uses",
                      "it, or type a folder); one without room for the next piece is",
                      "refused before a byte is written (r another disk, w write anyway, q",
                      "cancel), and when one fills up the piece goes whole onto the next.",
                      "Without --prompt the folder must have room for the whole archive;",
                      "--ignore-space writes without looking at the free space.",
                      "When the description or a piece already exists, nothing is written",
                      "unless --force replaces them; other files with piece names are left",
                      "alone and named in a warning. NAME.vsk.sha256 is written beside the",
                      "description unless --no-checksum: the SHA-256 of each piece, as",
                      "sha256sum writes them (sha256sum -c checks them beside the pieces),",
                      "and the room kept on the first disk covers it too. It is the only",
                      "proof that a piece belongs to this archive. --whole-file-checksum",
                      "adds a line for the whole file under its stored name (one more",
                      "SHA-256 pass that no number of cores can share). --recovery N (1 to",
                      "3) writes N recovery disks after the description (recovery data in",
                      "the PAR 2.0 format, the checksum file always beside it): any N lost",
                      "disks can then be rebuilt. The pieces are made a little smaller to",
                      "leave room for the set's packets; the piece size and the number of",
                      "disks are said before anything is written. SOURCE - reads standard",
                      "input (a pipe, as from tar), its pieces counted at its end: --name",
                      "gives the joined file's name, which a file's own name gives",
                      "otherwise; no room is kept on the first disk, and the description",
                      "and checksum file go after the last piece (with --prompt, on a disk",
                      "of their own). A file named - is ./-."});
}

// What unpack does, with the options only it takes.
std::string AboutUnpack(const std::string& name) {
    // Written out in full with no constants in it, so a change to what unpack does has to be made
    // here by hand.
    return Paragraph(name, {"joins the pieces into OUTPUT (default: the stored name, here, or in",
                            "-o DIR; -o - writes to standard output, such as a pipe into tar).",
                            "A missing piece is looked for in each --from DIR in order, then on",
                            "the removable disks mounted (below each at the folder the previous",
                            "piece was in, and at its root; a copy there is taken only when it",
                            "matches the checksum file, otherwise proposed on a terminal and not",
                            "used without one), then asked for on a terminal unless",
                            "--no-prompt; a disk put in while it asks is looked at. --force",
                            "replaces an existing OUTPUT. A piece whose length does not fit the",
                            "others stops the run unless --ignore-lengths joins it as it is.",
                            "With a checksum file beside the description each piece is checked",
                            "as it is joined: a damaged one is taken back out and a good copy",
                            "looked for as for a missing piece; every piece matching, in order,",
                            "proves the output, so a whole-file line is not checked again. A",
                            "checksum file that cannot be used (not a file, unreadable, not in",
                            "sha256sum's form, not this archive's or listing another count of",
                            "pieces) stops the run; --no-verify joins without it and says so.",
                            "For an archive with recovery disks, --rebuild (or r at the",
                            "question) takes a piece that is not found or not good as lost: the",
                            "join goes on, the recovery volumes are looked for like pieces, and",
                            "each lost piece is rebuilt, checked and written into its place."});
}

// What a command does, with the options only it takes; broken into lines by hand.
std::string AboutCommand(Command command) {
    // Taking the label from the table keeps it the same as the word FindCommand accepts.
    const std::string name = RowOf(command).name;
    switch (command) {
    case Command::Pack:
        return AboutPack(name);
    case Command::List:
        return Paragraph(name, {"prints the stored name and the piece names, and says on standard",
                                "error whether the archive has a checksum file."});
    case Command::Unpack:
        return AboutUnpack(name);
    case Command::Verify:
        return Paragraph(name, {"checks every piece without joining them: there, readable, of a",
                                "length that fits the others, and matching its checksum when the",
                                "checksum file is there (a copy in a --from DIR counts as well).",
                                "Prints one line per piece, ok, missing, damaged or wrong length,",
                                "and a summary; exits with 0 only when every piece is good and",
                                "was checked against its checksum, with 4 when there is no",
                                "checksum file and only the lengths could be checked. Pieces are",
                                "hashed several at once; --whole-file also checks the whole",
                                "file's line, where the checksum file has one (one more pass, in",
                                "order). When a piece is not good and recovery volumes are found",
                                "(see protect), a last line says whether they can rebuild it."});
    case Command::Describe:
        return Paragraph(name,
                         {"writes the description of a lost archive from its pieces: PIECE is",
                          "any of them (photos.003); the pieces in its folder give the count",
                          "and NAME.vsk is written beside them (--text: in the text form).",
                          "--name gives the joined file's name; without it the whole-file",
                          "line of the checksum file gives it, or the pieces' own name does.",
                          "A checksum file beside it must list the same pieces. The last",
                          "piece is known only by being shorter than the others: when it is",
                          "as long, a further piece on a disk that is not here cannot be",
                          "seen. --force replaces an existing description."});
    case Command::Protect:
        return Paragraph(name,
                         {"adds recovery data in the PAR 2.0 format to an archive made without",
                          "it, reading each piece once: NAME.vsk.par2, the set's index, and",
                          "--recovery N volumes NAME.vsk.volR+1.par2 (1 to 3), each one a",
                          "recovery disk's, as long as a piece and a little more, written",
                          "beside the description or into -o DIR. With N of them any N lost",
                          "or damaged pieces can be rebuilt, by repair or by par2 (par2 r",
                          "NAME.vsk.par2). Each piece is checked against the checksum file",
                          "first; without one, the checksum file is written too."});
    case Command::Repair:
        return Paragraph(name, {"rebuilds the missing and damaged pieces from the pieces found and",
                                "the recovery volumes (beside the description and in each --from",
                                "DIR) and writes them as files beside the description or into -o",
                                "DIR, to be copied onto new disks. Each rebuilt piece is checked",
                                "against the set's MD5 and its line in the checksum file before it",
                                "takes its name; with fewer recovery slices than lost pieces",
                                "nothing is written, and what is missing is named."});
    // A command added to kCommands without a case here gets its synopsis line but no paragraph.
    default:
        return {};
    }
}

} // namespace

// Reports a bad command line through the error member of the result and not by an exception. The
// other members may be half filled then, so error has to be looked at before them.
Options Options::Parse(std::vector<std::string> arguments) {
    return Parser(std::move(arguments)).Run();
}

// With Command::None the text covers every command and ends with the sections on names, files and
// exit status. With one command it has that command's synopsis, its paragraph and the help of the
// shared options it takes, then a pointer to the full text.
std::string UsageText(Options::Command command) {
    std::string text = "Usage:\n";
    for (const CommandRow& row : kCommands) {
        if (command == Command::None || row.command == command) {
            text += SynopsisOf(row);
        }
    }
    // The ending options are hidden in the synopsis of each command and get this one line for all.
    text += "  vesk-cli " + EndingOptions() + "\n\n";
    for (const CommandRow& row : kCommands) {
        if (command == Command::None || row.command == command) {
            text += AboutCommand(row.command);
        }
    }
    for (const OptionRow& row : kOptions) {
        if (row.help != nullptr && (row.commands & Bit(command)) != 0) {
            text += Paragraph(row.name, {row.help});
        }
    }
    // What follows holds for all commands, so the help of a single one stops here.
    if (command != Command::None) {
        return text + "\nvesk-cli --help describes every command, the files written and the exit "
                      "status.\n";
    }
    text += "\n";
    text += Lines({
        "Where a DESCRIPTION is asked for, a piece names the description beside",
        "it: photos.001 reads photos.vsk. A piece or description whose name differs",
        "only in case (PHOTOS.001, as files copied off a FAT disk come) is taken",
        "when the exact name is missing.",
    });
    text += "\n";
    // The quoted closing words come from engine::kArchiveUnpacked and follow it when it changes.
    text += Lines({
        "Pieces, descriptions, checksum files and outputs are written as",
        ".NAME.vesk-partial-XXXXXX in their folder and take their name only when",
        "complete. When a run fails, is cancelled or is interrupted, the file being",
        "written is removed and an earlier file of its name stays as it was (pack",
        "--force removes an earlier description and its checksum file when the first",
        "piece begins, so that none describes or judges a mix of pieces). The output",
        std::string("is flushed to its disk before \"") + engine::kArchiveUnpacked +
            "\". Only a file or a",
        "link is ever replaced (the link itself, never what it points to); a folder,",
        "FIFO, device or socket in the way is refused.",
    });
    text += "\n";
    // The numbers are written by hand and must be kept in step with the enum in cli/ExitCode.h.
    text += Lines({
        "Exit status: 0 done, 1 failed, 2 usage error, 3 cancelled, 4 verify found",
        "no checksum file (the pieces' lengths fit, nothing proves their bytes);",
        "after Ctrl+C, kill or a closed terminal 130, 143 or 129 (128 plus the",
        "signal's number).",
    });
    return text;
}
