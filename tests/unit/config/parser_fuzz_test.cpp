// Seeded random texts of 0 to 300 bytes through every parser. The parsers
// that take a length get exact-size copies with no terminator that end where
// an unreadable page begins, so a read past the length faults in every build
// (and the sanitizer build names it); the others get
// terminated texts, as the property source guarantees. Every result must
// also keep the parser's own promises.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/mman.h>
#  include <unistd.h>
#endif

#include "base/number_text.h"
#include "base/value_parsing.h"
#include "config/clock_options.h"
#include "config/dot7_options.h"
#include "config/general_options.h"
#include "config/pod_options.h"
#include "support/fake_property_source.h"

namespace morlo {
namespace {

constexpr unsigned Cases = 4000;
constexpr std::size_t LongestText = 300;

// A third of the texts are a few tokens the parsers look for, so that every
// branch (and every text that ends inside one) is reached; a third are
// characters they care about; a third are any bytes.
std::string randomText(std::mt19937 &random) {
    static const char *const tokens[] = {
        " ",  "\t",  "+",   "-",   "0",  "0x", "0X",      "07", "1",   "9",     "12", "255", ".", "..",   "e",    "e-",
        "E+", "MHz", "mhz", "kHz", "Hz", "z",  "default", "d",  "yes", "QX71-", "\\", "/",   ":", "\x80", "\xff",
    };
    static const char interesting[] = "0123456789..xXeE+- \tkKmMhHzZdefaultsnoyQX71-:/\\\x80\xff";
    std::uniform_int_distribution<std::size_t> lengthOf(0, LongestText);
    std::string text;
    const unsigned mode = random() % 3;
    if (mode == 0) {
        const std::size_t count = random() % 7;
        for (std::size_t i = 0; i < count; ++i) text += tokens[random() % (sizeof tokens / sizeof tokens[0])];
        return text;
    }
    std::size_t length = lengthOf(random);
    if (random() % 2 == 0) length %= 20;  // short texts are the likely ones
    text.assign(length, '\0');
    for (char &c : text) {
        c = mode == 1 ? interesting[random() % (sizeof interesting - 1)] : static_cast<char>(random() & 0xFF);
    }
    return text;
}

// Two pages: the text at the very end of the first, the second unreadable.
class GuardedCopy {
public:
    GuardedCopy() {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char *>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        const bool guarded = base_ != nullptr && VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
#else
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *pages = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = pages == MAP_FAILED ? nullptr : static_cast<char *>(pages);
        const bool guarded = base_ != nullptr && mprotect(base_ + page_, page_, PROT_NONE) == 0;
#endif
        if (!guarded) throw std::runtime_error("no guard page");
    }
    ~GuardedCopy() {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    GuardedCopy(const GuardedCopy &) = delete;
    GuardedCopy &operator=(const GuardedCopy &) = delete;

    // The text's bytes, the last one right before the unreadable page.
    const char *hold(const std::string &text) {
        if (text.size() > page_) throw std::length_error("text longer than a page");
        char *start = base_ + page_ - text.size();
        if (!text.empty()) std::memcpy(start, text.data(), text.size());
        return start;
    }

private:
    std::size_t page_ = 0;
    char *base_ = nullptr;
};

constexpr Keyword Entries[] = {{"default", 0}, {"single", 1}, {"series", 2}, {"1.0", 3}};
constexpr KeywordList List = keywordList(Entries);

TEST(ParserFuzz, LengthTakingParsersStayWithinTheText) {
    std::mt19937 random(20261222u);
    GuardedCopy guarded;
    for (unsigned i = 0; i < Cases; ++i) {
        const std::string text = randomText(random);
        const char *p = guarded.hold(text);
        const std::size_t n = text.size();

        std::size_t index = 99;
        if (MatchKeywordPrefix(p, n, List, &index)) {
            ASSERT_LT(index, List.count);
        }
        IsAbbreviationOf("default", p, n);

        ClockSetting setting = 0;
        if (ParseFrequencyText(p, n, &setting)) {
            ASSERT_LE(setting & 0xFFu, 63u);
            ASSERT_EQ(0u, setting >> 16);
            ASSERT_FALSE(ClockSettingBelow(ClockMaximum, setting)) << text;
        } else {
            ASSERT_EQ(NoClockSetting, setting);
        }

        std::uint32_t address = 0;
        if (ParseDottedAddress(p, n, &address)) {
            ASSERT_TRUE(n >= 7 && n <= 15);
        }

        std::uint64_t magnitude = 0;
        bool negative = false;
        ASSERT_LE(scanAutoBaseNumber(p, n, &magnitude, &negative), n);
        std::int64_t integer = 0;
        ASSERT_LE(scanDecimalInteger(p, n, &integer), n);
        readHexDigits(p, n);
        DecimalText number{};
        if (scanLeadingDecimal(p, n, &number)) {
            ASSERT_LE(number.length, n);
            const double value = decimalToDouble(number);
            ASSERT_GE(value, 0.0);
            decimalToScaledInteger(number, 3);
        }
        HashSerialContinue(HashSeed, p, n);
    }
}

TEST(ParserFuzz, TerminatedTextParsers) {
    std::mt19937 random(1149u);
    for (unsigned i = 0; i < Cases; ++i) {
        const std::string text = randomText(random);
        const char *p = text.c_str();  // ends at the first NUL, as the source's text would
        std::size_t index = 99;
        if (MatchKeywordExact(p, List, &index)) {
            ASSERT_LT(index, List.count);
        }
        std::uint8_t truth = 9;
        if (ParseTruthWord(p, &truth)) {
            ASSERT_LE(truth, 1);
        }
        const char *name = FileNamePart(p);
        ASSERT_TRUE(name >= p && name <= p + std::strlen(p));
        ASSERT_EQ(HashSerial(p), HashSerialContinue(HashSeed, p, std::strlen(p)));
    }
}

TEST(ParserFuzz, BlocksAcceptOrRefuseAnyText) {
    static const char *const names[] = {
        "KOVIT.LINKDLY",
        "KOVIT.TDOEDGE",
        "KOVIT.END_DELAY_ONCE",
        "KOVIT.JTAGBOOT_VALUE",
        "KOVIT.TCLK_FREQUENCY",
        "KOVIT.TCLK_REFERENCE",
        "KOVIT.TCLK_SCAN_BITS",
        "KOVIT.TCLK_PATH_IRSIZE",
        "DOT7.DTS_FREQUENCY",
        "DOT7.TS_LINKDLY",
        "DOT7.TS_CID",
        "DOT7.TS_FORMAT",
        "KOVIT.ECOM_DRVR",
        "KOVIT.ECOM_SERIAL",
        "DALN.POD_DRVR",
        "DALN.POD_SERIAL",
        "DALN.POD_VOLTAGE",
        "DALN.POD_SUPPLY",
        "KOVIT.UART_BAUD_RATE_THRESHOLD",
    };
    std::mt19937 random(4u);
    for (unsigned i = 0; i < Cases / 4; ++i) {
        test::FakePropertySource source;
        source.set("KOVIT.ECOM_DRVR", "probe_deltau.out");
        source.set("DALN.POD_DRVR", "probe_epsilon.dll");
        source.set(names[random() % (sizeof names / sizeof names[0])], randomText(random));
        source.set(names[random() % (sizeof names / sizeof names[0])], randomText(random));
        GeneralOptions general;
        PodOptions pod;
        ClockOptions clock;
        Dot7Options dot7;
        readOptionBlock(readGeneralOptions, source.context(), source.table(), &general);
        if (readOptionBlock(readPodOptions, source.context(), source.table(), &pod) == MRL_SUCCESS) {
            ASSERT_LT(std::strlen(pod.ecomDriver), sizeof pod.ecomDriver);
            ASSERT_LT(std::strlen(pod.podSerial), sizeof pod.podSerial);
            postProcessPodOptions(&pod);
        }
        if (readOptionBlock(readClockOptions, source.context(), source.table(), &clock) == MRL_SUCCESS) {
            ASSERT_EQ(0u, clock.scanBits % 32);
        }
        readOptionBlock(readDot7Options, source.context(), source.table(), &dot7);
    }
}

}  // namespace
}  // namespace morlo
