/*
 * Reads a score line by line and builds voices that hold raw MIDI messages stamped with ticks.
 * Each line is split into tokens and then sets the tempo or meter, defines a voice, stores a
 * pattern unread, or plays notes into a voice. Every voice has its own clock, which notes and
 * rests move forward and bar lines measure against the meter, so its music can be spread over
 * several lines. Voices and patterns must be defined above the voice line that plays them. The
 * first error throws ScoreError and ends the parse; checks on the whole score come last.
 */
#include "score.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace midigen {

namespace {

// Limits the count after '*' and also how deeply patterns may nest, which is how playPattern stops
// endless recursion.
constexpr int kMaxRepeat = 64;
constexpr int kMaxTranspose = 24;
constexpr int kMaxDataByte = 127;
constexpr int kMaxOctave = 9;
constexpr int kMinOctave = -1;
constexpr int kSemitonesPerOctave = 12;
constexpr int kAccent = 20;
constexpr int kSoftening = 25;
constexpr int kBendCentre = 8192;
constexpr int kBendPerSemitone = 4096; // with the default bend range of two semitones
constexpr int kDroopSteps = 16;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kPitchBend = 0xE0;

// Each token keeps its own line number, so an error in a pattern's note points to where the
// pattern is written, not to where it is played.
struct Token {
    std::string text;
    int line = 0;
};

using Tokens = std::vector<Token>;

// Both bounds are inclusive, and what names the value in the error message.
int parseNumber(const std::string& text, int line, int low, int high, const std::string& what)
{
    std::size_t used = 0;
    int value = 0;
    try {
        // stoi throws for text without a number and for one too big for an int; both end in the
        // same error.
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        throw ScoreError(line, what + " must be a number, not '" + text + "'");
    }
    // stoi stops at the first character it can't use, so comparing used with the length rejects
    // "12x" instead of reading it as 12.
    if (used != text.size() || value < low || value > high)
        throw ScoreError(line, what + " must be a whole number from " + std::to_string(low) + " to "
                                   + std::to_string(high) + ", not '" + text + "'");
    return value;
}

// Returns a MIDI key from 0 to 127, before any transposition. The form k36 gives the key number
// directly, which suits percussion.
int parsePitch(const std::string& text, int line)
{
    if (text.size() > 1 && text[0] == 'k')
        return parseNumber(text.substr(1), line, 0, kMaxDataByte, "a key number");
    static const std::map<char, int> kSemitones {{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5}, {'g', 7}, {'a', 9}, {'b', 11}};
    // Empty text is looked up as '?', which is not in the map, so it gets the same error as a
    // wrong letter.
    const auto letter = kSemitones.find(text.empty() ? '?' : text[0]);
    if (letter == kSemitones.end())
        throw ScoreError(line, "'" + text + "' is not a pitch (c4, f#5, bb3, k36)");
    int semitone = letter->second;
    // The first character is always the note letter, so in "bb3" the first b is the note and the
    // second a flat. Accidentals add up: "c##4" is two semitones above c4.
    std::size_t at = 1;
    for (; at < text.size() && (text[at] == '#' || text[at] == 'b'); ++at)
        semitone += text[at] == '#' ? 1 : -1;
    const int octave = parseNumber(text.substr(at), line, kMinOctave, kMaxOctave, "the octave of '" + text + "'");
    // Octave -1 starts at key 0, so c4 is (4 + 1) * 12 + 0 = 60 and bb3 is (3 + 1) * 12 + 10 = 58.
    // The range check is still needed: cb-1 gives -1 and g#9 gives 128.
    const int key = (octave + 1) * kSemitonesPerOctave + semitone;
    if (key < 0 || key > kMaxDataByte)
        throw ScoreError(line, "'" + text + "' lies outside the MIDI keys");
    return key;
}

// "4", "8.", "8t", "2_8": note values, dotted or triplet, tied with '_'.
int parseDuration(const std::string& text, int line)
{
    // Tied parts are added up in ticks: "2_8" lasts two quarters plus half a quarter. Each part
    // carries its own dot or triplet mark.
    int total = 0;
    std::stringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '_')) {
        char modifier = 0;
        if (!part.empty() && (part.back() == '.' || part.back() == 't')) {
            modifier = part.back();
            part.pop_back();
        }
        const int value = parseNumber(part, line, 1, 32, "a note value");
        // The value must divide a whole note without remainder, or rounding would make the voice
        // drift from the bar lengths.
        if ((4 * kTicksPerQuarter) % value != 0)
            throw ScoreError(line, "unknown note value '" + part + "' (use 1, 2, 4, 8, 16 or 32)");
        // A dot adds half the length and a triplet keeps two thirds: "8." is three quarters of a
        // quarter note, "8t" a third of one.
        int ticks = 4 * kTicksPerQuarter / value;
        if (modifier == '.')
            ticks += ticks / 2;
        if (modifier == 't')
            ticks = ticks * 2 / 3;
        total += ticks;
    }
    // Empty text has no parts at all, so the loop never runs and only this check catches "c4/".
    if (total == 0)
        throw ScoreError(line, "a note needs a value, like c4/8");
    return total;
}

// Appends without sorting, so a voice's events are not in tick order: a chord's first note-off
// goes in before its second note-on, and droop bends go in after the note-off that follows them in
// time.
void addEvent(Voice& voice, int tick, std::vector<std::uint8_t> bytes)
{
    voice.events.push_back({tick, std::move(bytes)});
}

// Splits the 14-bit value into two 7-bit data bytes, low part first as MIDI wants: the centre 8192
// becomes 0 and 64, a semitone down (4096) becomes 0 and 32.
void addBend(Voice& voice, int tick, int value)
{
    const auto channel = std::uint8_t(voice.channel);
    addEvent(voice, tick, {std::uint8_t(kPitchBend | channel), std::uint8_t(value & 0x7F), std::uint8_t(value >> 7)});
}

// pitch[+pitch...]/duration followed by any of ! (accent), ? (soft), ~ (droop a semitone).
void addNote(Voice& voice, const Token& token)
{
    const std::size_t slash = token.text.find('/');
    if (slash == std::string::npos)
        throw ScoreError(token.line, "'" + token.text + "' is not a note (like c4/8, r/4 or c4+e4/2)");
    std::string duration = token.text.substr(slash + 1);
    // A copy, so that accents and softening affect this note alone and the voice keeps its
    // velocity.
    int velocity = voice.velocity;
    bool droop = false;
    // Marks are taken off the end in any order and may repeat: "!!" adds 40, "!?" gives 20 - 25 =
    // -5. What is left must be a plain duration.
    while (!duration.empty() && std::string("!?~").find(duration.back()) != std::string::npos) {
        velocity += duration.back() == '!' ? kAccent : duration.back() == '?' ? -kSoftening : 0;
        droop = droop || duration.back() == '~';
        duration.pop_back();
    }
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    velocity = std::clamp(velocity, 1, kMaxDataByte);
    const int ticks = parseDuration(duration, token.line);
    const std::string pitches = token.text.substr(0, slash);
    const int start = voice.ticks;
    // The clock moves by the full written length, before the return for rests, so a rest takes up
    // time and legato never shifts the next note.
    voice.ticks += ticks;
    if (pitches == "r")
        return;
    // Legato shortens only the sound: at 90 percent a note of 480 ticks is released after 432. At
    // least one tick keeps the note-off after its note-on.
    const int sounding = std::max(1, ticks * voice.legatoPercent / 100);
    const auto channel = std::uint8_t(voice.channel);
    // A pitch bend holds for the whole channel until changed, so a droop must be undone before the
    // next note. Rests return earlier and leave the bend for the next sounding note.
    if (voice.bent) {
        addBend(voice, start, kBendCentre); // back in tune for this note, not while the last one rang
        voice.bent = false;
    }
    std::stringstream chord(pitches);
    std::string pitch;
    // All notes of a chord share the start, the length and the velocity.
    while (std::getline(chord, pitch, '+')) {
        const int key = parsePitch(pitch, token.line) + voice.transpose;
        // parsePitch checked only the written key; transposing can still push it out, as g9 (127)
        // with t1 gives 128.
        if (key < 0 || key > kMaxDataByte)
            throw ScoreError(token.line, "'" + pitch + "' transposed lies outside the MIDI keys");
        addEvent(voice, start, {std::uint8_t(kNoteOn | channel), std::uint8_t(key), std::uint8_t(velocity)});
        addEvent(voice, start + sounding, {std::uint8_t(kNoteOff | channel), std::uint8_t(key), 0});
    }
    // The bend falls in 16 equal steps of 256. For a note sounding 480 ticks, step 8 comes 239
    // ticks after the start with 6144, and step 16 at 479 with 4096, one tick before the note-off.
    // A chord droops as a whole.
    if (droop) {
        // The whole semitone is reached while the note still sounds, before its note-off.
        for (int step = 1; step <= kDroopSteps; ++step)
            addBend(voice, start + (sounding - 1) * step / kDroopSteps, kBendCentre - kBendPerSemitone * step / kDroopSteps);
        voice.bent = true;
    }
}

// Holds the state of one parse; parseScore makes a new one for each text, so no voices or patterns
// carry over.
class Parser {
public:
    Score parse(const std::string& text)
    {
        std::stringstream lines(text);
        std::string line;
        for (int number = 1; std::getline(lines, line); ++number)
            parseLine(tokenize(line, number));
        finish();
        return score_;
    }

private:
    static Tokens tokenize(const std::string& line, int number)
    {
        Tokens tokens;
        std::stringstream words(line);
        std::string word;
        // A word starting with '#' comments out the rest of the line. A sharp inside a word, as in
        // f#5, is not affected.
        while (words >> word && word[0] != '#')
            tokens.push_back({word, number});
        return tokens;
    }

    // Takes the tokens by value because it removes the first one; the handlers get only what
    // follows it.
    void parseLine(Tokens tokens)
    {
        if (tokens.empty())
            return;
        const Token head = tokens.front();
        tokens.erase(tokens.begin());
        if (head.text == "tempo")
            score_.quartersPerMinute = parseNumber(single(tokens, head), head.line, 20, 400, "the tempo");
        else if (head.text == "meter")
            parseMeter(single(tokens, head), head.line);
        else if (head.text == "voice")
            parseVoice(tokens, head.line);
        else if (head.text == "pattern")
            parsePattern(tokens, head.line);
        else if (head.text.back() == ':')
            play(voiceNamed(head), tokens, 0);
        else
            throw ScoreError(head.line, "unknown line '" + head.text + "' (tempo, meter, voice, pattern or 'name:')");
    }

    // The result refers into tokens, so it is valid only as long as the caller's list lives.
    static const std::string& single(const Tokens& tokens, const Token& head)
    {
        if (tokens.size() != 1)
            throw ScoreError(head.line, "'" + head.text + "' takes one value");
        return tokens.front().text;
    }

    void parseMeter(const std::string& text, int line)
    {
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos)
            throw ScoreError(line, "a meter looks like 6/8");
        score_.meterBeats = parseNumber(text.substr(0, slash), line, 1, 16, "the beats of the meter");
        score_.meterUnit = parseNumber(text.substr(slash + 1), line, 1, 16, "the unit of the meter");
        // Multiplying back shows whether the bar is a whole number of ticks; a meter whose bar
        // length had to be rounded is refused, as checkBar compares lengths exactly.
        if (score_.barTicks() * score_.meterUnit != score_.meterBeats * 4 * kTicksPerQuarter)
            throw ScoreError(line, "unsupported meter '" + text + "'");
    }

    void parseVoice(const Tokens& tokens, int line)
    {
        // A name plus pairs makes an odd count, which also guarantees that tokens[at + 1] exists
        // in the loop below.
        if (tokens.empty() || tokens.size() % 2 != 1)
            throw ScoreError(line, "a voice line is: voice <name> followed by setting-value pairs");
        Voice voice;
        voice.name = tokens.front().text;
        for (const Voice& other : score_.voices) {
            if (other.name == voice.name)
                throw ScoreError(line, "voice '" + voice.name + "' is defined twice");
        }
        // Maps each setting to the field it fills and its allowed range. The pointers lead into
        // the local voice, so they must be used before it is moved into the score. Settings left
        // out keep the defaults of Voice.
        const std::map<std::string, std::pair<int*, std::pair<int, int>>> settings {
            {"channel", {&voice.channel, {1, 16}}}, {"program", {&voice.program, {1, 128}}},
            {"volume", {&voice.volume, {0, 127}}},  {"pan", {&voice.pan, {0, 127}}},
            {"reverb", {&voice.reverb, {0, 127}}},  {"chorus", {&voice.chorus, {0, 127}}},
            {"velocity", {&voice.velocity, {1, 127}}}, {"legato", {&voice.legatoPercent, {1, 100}}},
        };
        bool hasChannel = false;
        bool hasProgram = false;
        for (std::size_t at = 1; at < tokens.size(); at += 2) {
            const auto setting = settings.find(tokens[at].text);
            if (setting == settings.end())
                throw ScoreError(line, "unknown voice setting '" + tokens[at].text + "'");
            const auto [low, high] = setting->second.second;
            *setting->second.first = parseNumber(tokens[at + 1].text, line, low, high, tokens[at].text);
            hasChannel = hasChannel || tokens[at].text == "channel";
            hasProgram = hasProgram || tokens[at].text == "program";
        }
        if (!hasChannel || !hasProgram)
            throw ScoreError(line, "voice '" + voice.name + "' needs a channel and a program");
        // Two voices on one channel would share its program, volume and pitch bend.
        for (const Voice& other : score_.voices) {
            // Stored voices already count channels from 0 while the new one still counts from 1,
            // hence the - 1. The check has to come before the conversion below.
            if (other.channel == voice.channel - 1)
                throw ScoreError(line, "voices '" + other.name + "' and '" + voice.name + "' are both on channel "
                                           + std::to_string(voice.channel));
        }
        voice.channel -= 1; // written 1..16 and 1..128 as musicians count them
        voice.program -= 1;
        score_.voices.push_back(std::move(voice));
    }

    // Only stores the tokens: notes and names in them are checked when a voice plays them. A
    // pattern may therefore use another one defined further down, if both stand above the voice
    // line.
    void parsePattern(Tokens tokens, int line)
    {
        if (tokens.empty() || tokens.front().text.back() != ':')
            throw ScoreError(line, "a pattern line is: pattern <name>: notes...");
        std::string name = tokens.front().text;
        name.pop_back();
        tokens.erase(tokens.begin());
        if (name.empty() || patterns_.contains(name))
            throw ScoreError(line, "pattern '" + name + "' is unnamed or defined twice");
        patterns_[name] = std::move(tokens);
    }

    // The reference points into score_.voices, so it must not be kept while voices are added. The
    // caller uses it for one line only, and playing adds no voices.
    Voice& voiceNamed(const Token& head)
    {
        const std::string name = head.text.substr(0, head.text.size() - 1);
        for (Voice& voice : score_.voices) {
            if (voice.name == name)
                return voice;
        }
        throw ScoreError(head.line, "no voice named '" + name + "' (define it with a voice line first)");
    }

    // Velocity and transposition stay set in the voice until changed again, even past the end of a
    // pattern or line that set them. A transposition replaces the last one rather than adding to
    // it: after t12, t0 returns to the written pitch.
    void play(Voice& voice, const Tokens& tokens, int depth)
    {
        for (const Token& token : tokens) {
            if (token.text == "|")
                checkBar(voice, token.line);
            else if (token.text[0] == '@')
                playPattern(voice, token, depth);
            else if (token.text[0] == 'v' && token.text.find('/') == std::string::npos)
                voice.velocity = parseNumber(token.text.substr(1), token.line, 1, kMaxDataByte, "a velocity");
            else if (token.text[0] == 't' && token.text.find('/') == std::string::npos)
                voice.transpose = parseNumber(token.text.substr(1), token.line, -kMaxTranspose, kMaxTranspose, "a transposition");
            else
                addNote(voice, token);
        }
    }

    // Handles "@name" and "@name*4". The pattern's notes are parsed anew on each repeat, with the
    // voice's settings at that moment.
    void playPattern(Voice& voice, const Token& token, int depth)
    {
        std::string name = token.text.substr(1);
        int times = 1;
        const std::size_t star = name.find('*');
        if (star != std::string::npos) {
            times = parseNumber(name.substr(star + 1), token.line, 1, kMaxRepeat, "a repeat count");
            name.resize(star);
        }
        const auto pattern = patterns_.find(name);
        if (pattern == patterns_.end())
            throw ScoreError(token.line, "no pattern named '" + name + "'");
        // A pattern that uses itself, directly or through others, goes one level deeper each time,
        // so the depth shows it without tracking names. The voice's own line is depth 0.
        if (depth > kMaxRepeat)
            throw ScoreError(token.line, "pattern '" + name + "' uses itself");
        for (int time = 0; time < times; ++time)
            play(voice, pattern->second, depth + 1);
    }

    // Compares the time since the last bar line with the meter. A bar line with nothing before it
    // is accepted and not counted, so a line may both start and end with '|'. Bars shorter than
    // the meter, such as an upbeat, must be filled with rests.
    void checkBar(Voice& voice, int line)
    {
        const int barLength = voice.ticks - voice.lastBarTick;
        if (barLength != 0 && barLength != score_.barTicks())
            throw ScoreError(line, "voice '" + voice.name + "', bar " + std::to_string(voice.bars + 1) + ": it lasts "
                                       + std::to_string(barLength) + " ticks, a bar of the meter "
                                       + std::to_string(score_.barTicks()));
        if (barLength != 0)
            ++voice.bars;
        voice.lastBarTick = voice.ticks;
    }

    void finish()
    {
        if (score_.voices.empty())
            throw ScoreError(0, "the score has no voices");
        for (Voice& voice : score_.voices) {
            // Tested first because a voice without notes would pass the next check: 0 is a
            // multiple of any bar length and equals the initial bar tick.
            if (voice.ticks == 0)
                throw ScoreError(0, "voice '" + voice.name + "' has no notes");
            // The second condition catches a missing final bar line. The first still matters after
            // that, because a later meter line changes the bar length the total is measured by.
            if (voice.ticks % score_.barTicks() != 0 || voice.lastBarTick != voice.ticks)
                throw ScoreError(0, "voice '" + voice.name + "', bar " + std::to_string(voice.bars + 1)
                                        + ": the voice must end with a bar line after a whole bar");
            if (voice.ticks != score_.lengthTicks())
                throw ScoreError(0, "voice '" + voice.name + "' lasts " + std::to_string(voice.bars) + " bars, voice '"
                                        + score_.voices.front().name + "' " + std::to_string(score_.voices.front().bars));
            // Without this a droop on the last note would leave the channel a semitone low.
            if (voice.bent)
                addBend(voice, voice.ticks, kBendCentre); // in tune again for the next play
        }
    }

    Score score_;
    std::map<std::string, Tokens> patterns_;
};

} // namespace

Score parseScore(const std::string& text)
{
    return Parser().parse(text);
}

} // namespace midigen
