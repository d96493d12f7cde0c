/*
 * Opens an FTDI chip through libftdi and hands back a wire that drives it. The steps run in a
 * fixed order: choose the interface, find and open the device, wrap the context in a UsbLink,
 * check that chip and interface suit the request, put the chip in MPSSE mode, then start the wire.
 * Helpers report trouble as a nonzero code plus a text, and openProbe turns both into a wire that
 * has already failed, so the caller gets a wire on every path. Ownership of the context moves
 * once: openProbe frees it up to the UsbLink, which does so afterwards.
 */
#include "ftdi/usb_probe.h"

#include <cstdio>

#include "ftdi/ftdi_result.h"
#include "ftdi/usb_link.h"

namespace morlo::ftdi {
namespace {

// The chip holds back a partly filled IN packet until this timer runs out, so it bounds the wait
// for short replies.
constexpr unsigned char LatencyMs = 2;

// libftdi's own codes of ftdi_usb_open_dev that this file tells apart.
constexpr int OpenRefused = -4;   // libusb_open failed
constexpr int ClaimRefused = -5;  // the interface could not be claimed

// Used as a pattern for format(), so it must keep exactly two conversions, vendor first and
// product second.
const char *UdevAdvice =
    "a udev rule such as SUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%04x\", ATTRS{idProduct}==\"%04x\", "
    "MODE=\"0660\", GROUP=\"plugdev\" in /etc/udev/rules.d/ (then udevadm control --reload and replug), and "
    "this user in the plugdev group, let it open the device";

// The pattern must take exactly two unsigned values. Text beyond 511 characters is cut off, not
// overrun.
std::string format(const char *pattern, unsigned a, unsigned b) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

std::string where(libusb_device *device) {
    return "bus " + std::to_string(libusb_get_bus_number(device)) + " device " +
           std::to_string(libusb_get_device_address(device));
}

// The device's product and serial texts, when it can be opened to read them.
std::string strings(ftdi_context *ftdi, libusb_device *device, std::string *serial) {
    // Both buffers start empty, so a text that the device lacks reads as "".
    char product[128] = "", serialText[64] = "";
    if (ftdi_usb_get_strings(ftdi, device, nullptr, 0, product, sizeof product, serialText, sizeof serialText) < 0)
        return std::string();
    if (serial != nullptr) *serial = serialText;
    std::string text = product;
    // Product "Probe" with serial "123" gives "Probe, serial 123"; without a product it is "serial
    // 123", with no leading comma.
    if (serialText[0] != '\0') text += std::string(text.empty() ? "" : ", ") + "serial " + serialText;
    return text;
}

// "1d6b:0002 (bus 1 device 1), 0403:6014 (bus 1 device 4: Single RS232-HS)", or "none".
std::string devicesPresent(ftdi_context *ftdi, libusb_device **list, ssize_t count) {
    std::string text;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        // A device that cannot be opened gives an empty text here and is still listed, by its ids
        // and place alone.
        const std::string named = strings(ftdi, list[i], nullptr);
        text += (text.empty() ? "" : ", ") + format("%04x:%04x", descriptor.idVendor, descriptor.idProduct) + " (" +
                where(list[i]) + (named.empty() ? "" : ": " + named) + ")";
    }
    return text.empty() ? "none" : text;
}

// The device of the address among those present, or null with *failure set.
libusb_device *findDevice(ftdi_context *ftdi, const ProbeAddress &address, libusb_device **list, ssize_t count,
                          std::string *failure) {
    // Counts the matches passed so far; when the search fails, it is the total that the message
    // reports.
    uint32_t matches = 0;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor;
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != address.vendor ||
            descriptor.idProduct != address.product)
            continue;
        std::string serial;
        // The comma expression drops the text and compares only the serial. A device whose strings
        // cannot be read leaves it empty and so never matches a serial asked for. Without a serial
        // in the address, no device is opened here.
        if (!address.serial.empty() && (strings(ftdi, list[i], &serial), serial != address.serial)) continue;
        // The index counts from 0 among matching devices: with index 1, the first match compares 0
        // and moves on, the second compares 1 and is returned.
        if (matches++ == address.index) return list[i];
    }
    *failure = "no USB device " + format("%04x:%04x", address.vendor, address.product) +
               (address.serial.empty() ? "" : " with serial " + address.serial) +
               (address.index == 0 ? "" : " at index " + std::to_string(address.index)) + " (" +
               std::to_string(matches) + " match" + (matches == 1 ? "" : "es") +
               "); the USB devices present: " + devicesPresent(ftdi, list, count);
    return nullptr;
}

// Why ftdi_usb_open_dev could not open the device: libusb's own answer.
int32_t openRefused(const ProbeAddress &address, libusb_device *device, std::string *failure) {
    libusb_device_handle *handle = nullptr;
    // libftdi's code only says that the open failed, so the open is tried again directly to learn
    // libusb's reason. The handle is closed at once, as only the error matters.
    const int error = libusb_open(device, &handle);
    if (handle != nullptr) libusb_close(handle);
    const std::string at = " (" + where(device) + ")";
    if (error == LIBUSB_ERROR_ACCESS) {
        *failure = "permission denied opening the device" + at + ": " +
                   format(UdevAdvice, address.vendor, address.product);
        return FtdiPermissionDenied;
    }
    if (error == LIBUSB_ERROR_BUSY) {
        *failure = "the device is busy" + at + ": another program holds it";
        return FtdiBusy;
    }
    if (error == LIBUSB_ERROR_NO_DEVICE) {
        *failure = "the device went away while it was opened" + at;
        return FtdiNoDevice;
    }
    *failure = std::string("opening the device failed") + at + ": " + libusb_error_name(error);
    return FtdiUsbFailed;
}

// Opens the device of the address with the context's interface set.
int32_t openDevice(ftdi_context *ftdi, const ProbeAddress &address, std::string *failure) {
    libusb_device **list = nullptr;
    const ssize_t count = libusb_get_device_list(ftdi->usb_ctx, &list);
    // A negative count is a libusb error code, and there is no list to free.
    if (count < 0) {
        *failure = std::string("listing the USB devices failed: ") + libusb_error_name(static_cast<int>(count));
        return FtdiUsbFailed;
    }
    // The branches below set the result instead of returning, so that the descriptor and the list
    // are freed at one place.
    int32_t result = 0;
    libusb_device *device = findDevice(ftdi, address, list, count, failure);
    libusb_config_descriptor *config = nullptr;
    // Interface letters count from 'A': 'B' gives 1, so a device with one interface is refused (1
    // <= 1) and one with two passes. If the descriptor cannot be read, this check is skipped and
    // the open decides.
    if (device == nullptr) {
        result = FtdiNoDevice;
    } else if (libusb_get_config_descriptor(device, 0, &config) == 0 &&
               config->bNumInterfaces <= address.interfaceLetter - 'A') {
        *failure = "the device (" + where(device) + ") has " + std::to_string(config->bNumInterfaces) +
                   " interface(s): there is no interface " + address.interfaceLetter;
        result = FtdiNotAvailable;
    } else if (const int opened = ftdi_usb_open_dev(ftdi, device)) {
        if (opened == OpenRefused) {
            result = openRefused(address, device, failure);
        } else if (opened == ClaimRefused) {
            *failure = std::string("the device is busy (") + where(device) + "): interface " + address.interfaceLetter +
                       " is held by another program (OpenOCD, a serial terminal) or a kernel driver that could not "
                       "be detached";
            result = FtdiBusy;
        } else {
            *failure = "opening the device (" + where(device) + ") failed: " + ftdi_get_error_string(ftdi);
            result = FtdiUsbFailed;
        }
    }
    if (config != nullptr) libusb_free_config_descriptor(config);
    // The 1 also drops the list's reference to each device, so the device pointer must not be used
    // after this; an opened handle holds a reference of its own.
    libusb_free_device_list(list, 1);
    return result;
}

bool isHighSpeed(ftdi_chip_type type) { return type == TYPE_2232H || type == TYPE_4232H || type == TYPE_232H; }

// Whether the chip has an MPSSE engine on the interface asked for.
bool hasMpsse(ftdi_chip_type type, char interfaceLetter) {
    // The limit matters for the 4232H, which has four interfaces but MPSSE engines on A and B
    // only.
    if (type == TYPE_2232C || type == TYPE_2232H) return interfaceLetter <= 'B';
    if (type == TYPE_4232H) return interfaceLetter <= 'B';
    return type == TYPE_232H && interfaceLetter == 'A';
}

// Reset, latency timer, MPSSE mode and empty buffers.
int32_t setUp(ftdi_context *ftdi, const ProbeAddress &address, std::string *failure) {
    const auto failed = [&](const char *step) {
        *failure = std::string(step) + " failed: " + ftdi_get_error_string(ftdi);
        return FtdiUsbFailed;
    };
    if (ftdi_usb_reset(ftdi) < 0) return failed("resetting the chip");
    if (ftdi_set_latency_timer(ftdi, LatencyMs) < 0) return failed("setting the latency timer");
    if (ftdi_set_bitmode(ftdi, 0, BITMODE_RESET) < 0) return failed("leaving bit mode");
    // Only the low byte of the direction fits this call, a 1 bit making its pin an output: 0x0F1B
    // gives 0x1B. The whole value reaches the wire through WireSetup.
    if (ftdi_set_bitmode(ftdi, static_cast<unsigned char>(address.layoutDirection & 0xFF), BITMODE_MPSSE) < 0)
        return failed("entering MPSSE mode");
    // Comes last, so that bytes left from earlier use are not taken for replies to the first
    // commands.
    if (ftdi_tcioflush(ftdi) < 0) return failed("emptying the chip's buffers");
    return 0;
}

}  // namespace

int32_t openProbe(const ProbeAddress &address, const ProbeOptions &options, std::unique_ptr<FtdiWire> *wire) {
    std::string probe = describeProbe(address);
    // Captures the probe's text by reference, so refusals after the product and serial are
    // appended name them too.
    const auto refuse = [&](int32_t code, const std::string &what) {
        *wire = std::make_unique<FtdiWire>(probe, code, what);
        return code;
    };
    ftdi_context *ftdi = ftdi_new();
    if (ftdi == nullptr) return refuse(FtdiUsbFailed, "libftdi could not start (no USB context)");
    // Must precede the open, which claims the interface set here. The letter is an offset from
    // INTERFACE_A, so 'B' gives INTERFACE_B.
    if (ftdi_set_interface(ftdi, static_cast<ftdi_interface>(INTERFACE_A + (address.interfaceLetter - 'A'))) < 0) {
        // Copied before ftdi_free, since the error text belongs to the context.
        const std::string what = ftdi_get_error_string(ftdi);
        ftdi_free(ftdi);
        return refuse(FtdiUsbFailed, "choosing the interface failed: " + what);
    }
    std::string what;
    if (int32_t code = openDevice(ftdi, address, &what)) {
        ftdi_free(ftdi);
        return refuse(code, what);
    }
    char product[128] = "", serial[64] = "";
    // Unlike ftdi_usb_get_strings, this variant leaves an already open device open. A failure only
    // leaves the description shorter.
    if (ftdi_usb_get_strings2(ftdi, libusb_get_device(ftdi->usb_dev), nullptr, 0, product, sizeof product, serial,
                              sizeof serial) == 0 &&
        (product[0] != '\0' || serial[0] != '\0'))
        probe += std::string(" (") + product + (serial[0] != '\0' ? std::string(", serial ") + serial : "") + ")";
    const ftdi_chip_type type = ftdi->type;
    const bool highSpeed = isHighSpeed(type);
    // From here the returns must not call ftdi_free: the link's destructor does the cleanup, and
    // the raw pointer stays valid only while the link lives.
    auto link = std::make_unique<UsbLink>(ftdi, options);  // closes the device from here on
    if (!link->usable()) return refuse(FtdiUsbFailed, "libusb gave no transfer");
    if (!hasMpsse(type, address.interfaceLetter))
        return refuse(FtdiNotAvailable, std::string("the chip has no MPSSE engine on interface ") +
                                            address.interfaceLetter + " (libftdi chip type " +
                                            std::to_string(static_cast<int>(type)) + ")");
    if (address.adaptive && !highSpeed)
        return refuse(FtdiNotAvailable, "adaptive clocking needs an H-series chip (FT2232H, FT4232H, FT232H)");
    // Runs while the link is still held here, so a failed step closes the device on return.
    if (int32_t code = setUp(ftdi, address, &what)) return refuse(code, what);

    *wire = std::make_unique<FtdiWire>(std::move(link), probe, options.watch);
    WireSetup setup;
    setup.highSpeed = highSpeed;
    setup.adaptive = address.adaptive;
    setup.layoutValue = address.layoutValue;
    setup.layoutDirection = address.layoutDirection;
    // The wire is already stored, so if the start fails the caller has both the code and the wire.
    return (*wire)->start(setup);
}

}  // namespace morlo::ftdi
