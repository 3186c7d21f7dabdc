/*
 * Decides from the arguments whether the program ends at once or goes on to start the game.
 * readCommandLine takes the message language from the environment, checks each argument against
 * the kOptions table, and then runs the options in order until one returns a status. Both
 * findOption and printHelp read that table, so a new entry is recognised and listed with no other
 * change. Help and version go to standard output, complaints about arguments to standard error.
 */
#include "screens/command_line.h"

#include "identity.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace corsalba {

namespace {

constexpr int kDone = 0;
constexpr int kUsageError = 2; // as the shell's own tools say "bad usage"

enum class Language { English, Italian };

struct Text {
    std::string_view english;
    std::string_view italian;

    std::string_view in(Language language) const { return language == Language::Italian ? italian : english; }
};

// The language of messages, as the C library would choose it: LC_ALL, else LC_MESSAGES, else LANG.
Language messageLanguage()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset: with LC_ALL empty and LANG=it_IT.UTF-8 the messages
        // are Italian. The first variable that is not empty decides alone, so LC_ALL=C gives
        // English whatever LANG says.
        if (value && *value)
            return std::string_view(value).starts_with("it") ? Language::Italian : Language::English;
    }
    return Language::English;
}

void print(std::FILE* stream, std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Declared ahead because the --help entry of kOptions calls it, while its body walks kOptions.
void printHelp(Language language);

void printVersion(Language language)
{
    constexpr Text licence{
        "Copyright (C) 2026 Squadra Corsalba\n"
        "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n",
        "Copyright (C) 2026 Squadra Corsalba\n"
        "Licenza GPLv3+: GNU GPL versione 3 o successive <https://gnu.org/licenses/gpl.html>.\n"
        "Questo è software libero: si è liberi di modificarlo e ridistribuirlo.\n"
        "Non c'è ALCUNA GARANZIA, nei limiti permessi dalla legge.\n"};
    print(stdout, std::string("corsalba ") + identity::version + "\n");
    print(stdout, licence.in(language));
}

struct Option {
    std::string_view name;
    std::string_view shortName; // empty when there is none
    Text description;
    // What the option does; an option that ends the program returns its status.
    std::optional<int> (*apply)(Language);
};

const std::array kOptions{
    Option{"--help", "-h", {"print this help and exit", "mostra questo aiuto ed esce"},
           [](Language language) -> std::optional<int> { printHelp(language); return kDone; }},
    Option{"--version", "", {"print the version and the licence, and exit", "mostra la versione e la licenza, ed esce"},
           [](Language language) -> std::optional<int> { printVersion(language); return kDone; }},
};

const Option* findOption(std::string_view argument)
{
    // The test for an empty short name keeps an empty argument from matching --version, which has
    // none.
    const auto found = std::ranges::find_if(kOptions, [&](const Option& option) {
        return argument == option.name || (!option.shortName.empty() && argument == option.shortName);
    });
    return found == kOptions.end() ? nullptr : &*found;
}

void printHelp(Language language)
{
    constexpr Text heading{
        "Usage: corsalba [OPTION]...\n"
        "A sea battle for two children that drills additions with sums up to 20.\n"
        "Started without options, it opens the game's title screen.\n\nOptions:\n",
        "Uso: corsalba [OPZIONE]...\n"
        "Battaglia navale per due bambini che esercita le addizioni con somma entro 20.\n"
        "Avviato senza opzioni, apre la schermata del titolo del gioco.\n\nOpzioni:\n"};
    constexpr int nameColumn = 6;
    constexpr int descriptionColumn = 20;
    print(stdout, heading.in(language));
    for (const Option& option : kOptions) {
        std::string line = "  ";
        if (!option.shortName.empty())
            line.append(option.shortName).append(", ");
        // The two leading spaces and "-h, " fill exactly six characters; an option without a short
        // name gets blanks there, so the long names line up.
        line.resize(nameColumn, ' ');
        line.append(option.name);
        // At least one space follows the name. "--version" ends at 15 and is padded to 20, while a
        // line already 20 or longer grows by one instead of being cut by resize.
        line.resize(std::max<size_t>(descriptionColumn, line.size() + 1), ' ');
        line.append(option.description.in(language)).append("\n");
        print(stdout, line);
    }
}

void printUnknown(Language language, std::string_view argument)
{
    constexpr Text unknownOption{"unknown option", "opzione sconosciuta"};
    constexpr Text unexpectedArgument{"unexpected argument", "argomento inatteso"};
    constexpr Text advice{"Try 'corsalba --help' for more information.\n",
                          "Provare 'corsalba --help' per ulteriori informazioni.\n"};
    // A leading dash tells a mistyped option from a stray word; an empty argument counts as a
    // stray word.
    const Text& what = argument.starts_with('-') ? unknownOption : unexpectedArgument;
    print(stderr, std::string("corsalba: ").append(what.in(language)).append(" '").append(argument).append("'\n"));
    print(stderr, advice.in(language));
}

} // namespace

std::optional<int> readCommandLine(int argc, const char* const argv[])
{
    const Language language = messageLanguage();
    // Leaves out the program's name; the minimum keeps the start from passing the end when argc is
    // 0.
    const std::span<const char* const> arguments(argv + std::min(argc, 1), argv + argc);
    // Every argument is known before any is acted on: "--help --nonsense" is a mistake too.
    for (std::string_view argument : arguments) {
        if (!findOption(argument)) {
            printUnknown(language, argument);
            return kUsageError;
        }
    }
    // The loop above found every argument, so findOption cannot return null here. The first status
    // ends the reading: "--version --help" prints the version alone.
    for (std::string_view argument : arguments) {
        if (const std::optional<int> status = findOption(argument)->apply(language))
            return status;
    }
    return std::nullopt;
}

} // namespace corsalba
