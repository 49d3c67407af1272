// backup-gen: writes one AVI backup file as a recorder's backup would hold it.
#include "backup_gen/backup_gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>

namespace {

// Turns the command line into backup_gen::options, lets plan make the samples from them and lets
// write put these into the file. Options are read left to right, and a later one overrides an
// earlier one, except that each --gap adds another gap. The checks on the output name, the seconds
// and the channel wait until all arguments are read, so the order of the options does not matter.
// A wrong command line goes through refuse and ends with status 2, while a failure in plan or
// write ends with 1.
void usage(std::FILE* to) {
    std::fputs("usage: backup-gen --out FILE [options]\n"
               "  --fourcc IMM4|IMM6      video FourCC (IMM4)\n"
               "  --type N                video type of the frame headers (1)\n"
               "  --payload KIND          inhouse, mpeg4, jpeg, h264 or none (inhouse)\n"
               "  --stream-type N         stream type; 8 numbers channels from 16 (0)\n"
               "  --channel N             channel 0..15 (0)\n"
               "  --seconds N             recorded seconds (2)\n"
               "  --fps N                 pictures a second (the video type's rate)\n"
               "  --key-every N           pictures between key frames (one a second)\n"
               "  --start SECONDS         GMT seconds of the first picture\n"
               "  --gap AFTER:SECONDS     leave SECONDS out after AFTER recorded seconds (repeatable)\n"
               "  --zone N --dst N        time zone index and daylight-saving mode (29, 0)\n"
               "  --no-audio              no mu-law stream data\n"
               "  --no-sign               no signature trailer\n",
               to);
}

// Says what is wrong with the command line, then how it goes; the exit status of a wrong command line.
int refuse(const std::string& what) {
    std::fprintf(stderr, "backup-gen: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

// Accepts a decimal number only when it fills the whole text: "12" gives 12, while "12x" and an
// empty text are refused. A sign is allowed, so callers check the range themselves. `out` is
// written even when the result is false, so use it only after true.
bool to_int(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 10);
    return end != s && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    backup_gen::options o;
    std::string out;
    const std::map<std::string, backup_gen::payload_kind> kinds = {
        {"inhouse", backup_gen::payload_kind::inhouse},
        {"mpeg4", backup_gen::payload_kind::mpeg4},
        {"jpeg", backup_gen::payload_kind::jpeg},
        {"h264", backup_gen::payload_kind::h264},
        {"none", backup_gen::payload_kind::none}};
    // The map points into `o`, so a number parsed in the loop lands directly in its option, and
    // `o` must stay in place while the map is used. A new plain int option needs just a row here
    // and a line in the usage text.
    const std::map<std::string, int*> numbers = {{"--type", &o.video_type}, {"--stream-type", &o.stream_type},
                                                 {"--channel", &o.channel}, {"--seconds", &o.seconds},
                                                 {"--fps", &o.fps},         {"--key-every", &o.key_every},
                                                 {"--zone", &o.zone},       {"--dst", &o.dst}};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null for the last argument. The options without a value are therefore tested first, and
        // the null test stands before every branch that reads `v`. A branch that uses the value
        // also advances `i`, or the value would be taken for the next option.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (a == "--help") {
            usage(stdout);
            return 0;
        } else if (a == "--no-audio") {
            o.audio = false;
        } else if (a == "--no-sign") {
            o.sign = false;
        } else if (v == nullptr) {
            // The rfind call tests whether the argument starts with "--", which separates an
            // option lacking its value from a stray word.
            return refuse(a.rfind("--", 0) == 0 ? a + " needs a value" : "what is " + a + "?");
        } else if (a == "--out") {
            out = v;
            ++i;
        } else if (a == "--fourcc") {
            o.fourcc = v;
            ++i;
        } else if (a == "--payload" && kinds.contains(v)) {
            o.payload = kinds.at(v);
            ++i;
        } else if (a == "--start" && to_int(v, n) && n >= 0) {
            o.start = static_cast<std::uint32_t>(n);
            ++i;
        } else if (a == "--gap" && std::strchr(v, ':') != nullptr) {
            const std::string s = v;
            long after = 0;
            long len = 0;
            // The text is split at the first colon: "5:30" gives after 5 and length 30. "5:" fails
            // on its empty second half, and "5:3:1" fails because "3:1" is no whole number.
            if (!to_int(s.substr(0, s.find(':')).c_str(), after) ||
                !to_int(s.substr(s.find(':') + 1).c_str(), len)) {
                return refuse("--gap " + s + " is not AFTER:SECONDS");
            }
            o.gaps.push_back({static_cast<int>(after), static_cast<int>(len)});
            ++i;
        } else if (numbers.contains(a) && to_int(v, n)) {
            *numbers.at(a) = static_cast<int>(n);
            ++i;
        } else if (a == "--payload" || a == "--start" || a == "--gap" || numbers.contains(a)) {
            // Known options whose value failed the conditions above end up here: "--start -5"
            // parses as a number but fails n >= 0, so the message names the value and not the
            // option as unknown.
            return refuse(a + " " + v + " is not a value it takes");
        } else {
            return refuse("what is " + a + "?");
        }
    }
    if (out.empty())
        return refuse("--out FILE names no file to write");
    if (o.seconds <= 0)
        return refuse("--seconds " + std::to_string(o.seconds) + ": a backup holds at least one second");
    if (o.channel < 0 || o.channel > 15)
        return refuse("--channel " + std::to_string(o.channel) + ": the channels are 0 to 15");
    try {
        std::string error;
        // plan runs before write is entered, so an encoder that is missing throws before write can
        // touch the output file. Failures reach the user by two ways, the exception from plan and
        // the `error` text from write, and both give status 1.
        if (!backup_gen::write(out, o, backup_gen::plan(o), error)) {
            std::fprintf(stderr, "backup-gen: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "backup-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
