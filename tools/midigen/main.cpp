// Turns a text score into a Standard MIDI File: midigen <score> <output.mid>
#include "score.h"
#include "smf_writer.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char* argv[])
{
    // Exit code 2 means wrong arguments; 1 means the score or the output failed.
    if (argc != 3) {
        std::cerr << "usage: midigen <score> <output.mid>\n";
        return 2;
    }
    const std::string scorePath = argv[1];
    std::ifstream input(scorePath);
    if (!input) {
        std::cerr << scorePath << ": error: cannot read the score\n";
        return 1;
    }
    std::stringstream text;
    // An empty score file leaves the text empty, which parseScore then rejects for having no
    // voices.
    text << input.rdbuf();
    try {
        const midigen::Score score = midigen::parseScore(text.str());
        const std::vector<std::uint8_t> file = midigen::writeStandardMidiFile(score);
        // Opened only once the score has parsed and been converted, because opening truncates: a
        // faulty score leaves an earlier output file as it was.
        std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
        output.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        // Also catches a failed open, since writing to a failed stream leaves it failed.
        if (!output) {
            std::cerr << argv[2] << ": error: cannot write the MIDI file\n";
            return 1;
        }
    } catch (const midigen::ScoreError& error) {
        std::cerr << scorePath << ": error: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
