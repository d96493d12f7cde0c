/*
 * Shows a ChainView in two forms: printChain writes a table with rows around it, chainJson builds
 * a document. Both number the devices from 0, nearest TDO first, and split an IDCODE with the same
 * three functions. What the view does not know is worded or left out in the text, while the JSON
 * keeps the key and holds null or an empty list. Neither form changes the view.
 */
#include "tools/morlo/report/chain_report.h"

#include <cstdio>

#include "tools/morlo/text/text_format.h"

namespace morlo::tool {
namespace {

// The fields of an IDCODE: version 31..28, part 27..12, manufacturer 11..1
// (its bank in bits 11..8, its number in the bank in 7..1).
std::uint32_t versionOf(std::uint32_t idcode) { return idcode >> 28; }
// For 0x1234503F the version is 1, the part 0x2345 and the manufacturer 0x01F: the low twelve bits
// 0x03F, shifted right once to drop bit 0.
std::uint32_t partOf(std::uint32_t idcode) { return (idcode >> 12) & 0xFFFFu; }
std::uint32_t manufacturerOf(std::uint32_t idcode) { return (idcode >> 1) & 0x7FFu; }

// digits is a minimum, filled with leading zeros: hex(0x1F, 3) gives "0x01F". The longest text for
// the widths used here, "0x" and eight digits, fits the buffer.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Pads to width but always leaves at least one blank, so a text that is too long pushes the next
// column right instead of running into it or being cut. With width 8, "12" gets six blanks and an
// eight-letter text gets one.
std::string column(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size() + 1), ' ');
    return text;
}

// The widths here must match the heading line in printChain. The four IDCODE columns take 13 + 14
// + 8 + 9 = 44 characters, the width given to "none: bypass only", so the instruction register
// columns line up for devices with and without an IDCODE.
void printDevice(std::size_t position, const ChainDevice &device, std::ostream &out) {
    std::string line = "  " + column(std::to_string(position), 8);
    if (device.idcode)
        line += column(hex(*device.idcode, 8), 13) + column(hex(manufacturerOf(*device.idcode), 3), 14) +
                column(hex(partOf(*device.idcode), 4), 8) + column(std::to_string(versionOf(*device.idcode)), 9);
    else
        line += column("none: bypass only", 44);
    line += column(irLengthText(device.ir), 13) + (device.irCapture.empty() ? "" : captureHex(device.irCapture));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << "\n";
}

nlohmann::ordered_json deviceJson(std::size_t position, const ChainDevice &device) {
    nlohmann::ordered_json json;
    json["position"] = position;
    json["idcode"] = orNull(device.idcode);
    json["manufacturer"] = device.idcode ? nlohmann::ordered_json(manufacturerOf(*device.idcode)) : nullptr;
    json["part"] = device.idcode ? nlohmann::ordered_json(partOf(*device.idcode)) : nullptr;
    json["version"] = device.idcode ? nlohmann::ordered_json(versionOf(*device.idcode)) : nullptr;
    // ir_length is a number only when stated() holds, and is then the first of the lengths.
    // Otherwise it is null and a reader has to use the candidates and the range, which are filled
    // whenever the device has any ir knowledge.
    const bool stated = device.ir && device.ir->stated();
    json["ir_length"] = stated ? nlohmann::ordered_json(device.ir->lengths.front()) : nullptr;
    json["ir_length_candidates"] = device.ir ? device.ir->lengths : std::vector<std::uint32_t>{};
    json["ir_length_range"] = device.ir ? nlohmann::ordered_json{{"shortest", device.ir->shortest},
                                                                 {"longest", device.ir->longest}}
                                        : nlohmann::ordered_json(nullptr);
    // A number like the IDCODE, as far as a JSON number holds it exactly.
    json["ir_capture"] = nullptr;
    // Element 0 becomes bit 0, so a capture of 1, 0, 1 gives 1 + 4 = 5. More than 64 bits would
    // shift past the value's width, so a longer capture stays null, as does an empty one.
    if (!device.irCapture.empty() && device.irCapture.size() <= 64) {
        std::uint64_t value = 0;
        for (std::size_t bit = 0; bit < device.irCapture.size(); ++bit)
            value |= std::uint64_t{device.irCapture[bit]} << bit;
        json["ir_capture"] = value;
    }
    // Written as the bit 1 or 0, not as true or false; null means it was not captured.
    json["bypass_capture"] = device.bypassCapture ? nlohmann::ordered_json(*device.bypassCapture ? 1 : 0) : nullptr;
    return json;
}

// "8+4, 6+6 (nearest TDO first)", with "and more" when the list is not complete.
std::string splitsText(const ChainView &view) {
    std::string text;
    for (const std::vector<std::uint32_t> &split : view.irSplits) {
        text += text.empty() ? "" : ", ";
        for (std::size_t k = 0; k < split.size(); ++k) text += (k == 0 ? "" : "+") + std::to_string(split[k]);
    }
    return text + (view.irSplitsComplete ? "" : ", and more") + " (nearest TDO first)";
}

// Lengths 8 and 4 give "8,4"; the plus sign is kept for splits, which are sums.
std::string lengthsText(const std::vector<std::uint32_t> &lengths) {
    std::string text;
    for (std::uint32_t length : lengths) text += (text.empty() ? "" : ",") + std::to_string(length);
    return text;
}

}  // namespace

void printChain(const ChainView &view, std::ostream &out) {
    out << "Chain (nearest TDO first)\n";
    row(out, "devices",
        view.deviceCount ? std::to_string(*view.deviceCount) + ", from the data path with every device in BYPASS"
                         : std::string("not known"));
    // Without a total, irTotalSource stands alone as the row's text, so it has to read well both
    // after "bits, from" and by itself.
    row(out, "instruction path",
        view.irTotal
            ? std::to_string(*view.irTotal) + (*view.irTotal == 1 ? " bit, from " : " bits, from ") + view.irTotalSource
            : view.irTotalSource);
    if (!view.devices.empty()) {
        out << "  device  IDCODE       manufacturer  part    version  IR length    IR capture\n";
        for (std::size_t k = 0; k < view.devices.size(); ++k) printDevice(k, view.devices[k], out);
    }
    if (!view.irSplits.empty()) row(out, "instruction splits", "the lengths add up to the path as " + splitsText(view));
    // Any disagreement decides the wording. Without one, "the capture agrees" is claimed only if
    // there is a first device with ir knowledge to compare; else the lengths are "not checked".
    if (!view.stated.lengths.empty())
        row(out, "stated lengths",
            lengthsText(view.stated.lengths) + " (" + view.stated.source + "): " +
                (view.disagreements.empty()
                     ? (view.devices.empty() || !view.devices.front().ir ? "not checked" : "the capture agrees")
                     : "the chain disagrees"));
    for (const std::string &text : view.disagreements) row(out, "disagrees", text);
    // A failed reading does not hide what was learnt before it: the rows above are printed first,
    // then the step that failed and its code.
    if (view.result != 0) row(out, "reading stopped", view.failedStep + ": " + describeCode(view.result));
    for (const std::string &text : view.departures) out << "  departure: " << text << "\n";
    for (const std::string &note : view.notes) out << "  note: " << note << "\n";
}

nlohmann::ordered_json chainJson(const ChainView &view) {
    nlohmann::ordered_json json;
    json["order"] = "nearest TDO first";
    json["device_count"] = orNull(view.deviceCount);
    json["instruction_path_bits"] = orNull(view.irTotal);
    json["instruction_path_source"] = view.irTotalSource;
    // An explicit array, because a default JSON value is null and a chain without devices would
    // otherwise not be a list.
    json["devices"] = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < view.devices.size(); ++k) json["devices"].push_back(deviceJson(k, view.devices[k]));
    json["ir_splits"] = view.irSplits;
    json["ir_splits_complete"] = view.irSplitsComplete;
    // The disagreements are nested in the stated lengths, so they show up in the JSON only when
    // lengths were stated.
    json["stated_ir_lengths"] = view.stated.lengths.empty()
                                    ? nlohmann::ordered_json(nullptr)
                                    : nlohmann::ordered_json{{"lengths", view.stated.lengths},
                                                             {"source", view.stated.source},
                                                             {"disagreements", view.disagreements}};
    json["departures"] = view.departures;
    json["failure"] = view.result == 0 ? nlohmann::ordered_json(nullptr)
                                       : nlohmann::ordered_json{{"step", view.failedStep},
                                                                {"code", view.result},
                                                                {"meaning", codeMeaning(view.result)}};
    json["notes"] = view.notes;
    return json;
}

}  // namespace morlo::tool
