/*
 * Carries one batch over USB with two asynchronous bulk transfers, a write and a read, that run
 * side by side. exchange() submits both, then pumps libusb events in short waits; the completion
 * callback clears a transfer's busy flag, and the loop sees that and handles the result. Reads are
 * submitted again until the expected data is in. Errors after a submit go through settle(), which
 * cancels what is still flying and waits for it, because libusb uses the buffers until the
 * callback has run.
 */
#include "ftdi/usb_link.h"

#include <algorithm>
#include <chrono>

#include "ftdi/ftdi_result.h"
#include "ftdi/in_packets.h"

namespace morlo::ftdi {
namespace {

// One IN transfer reads at most this much.
constexpr std::size_t ReadLimit = 1u << 20;
// Bounds each wait for events, and so how late an interrupt, a deadline or the progress timeout is
// noticed.
constexpr int EventWaitMs = 20;
constexpr auto CancelWait = std::chrono::seconds(2);

void LIBUSB_CALL transferEnded(libusb_transfer *transfer) {
    static_cast<UsbLink::Flight *>(transfer->user_data)->busy = false;
}

const char *statusName(libusb_transfer_status status) {
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return "completed";
    case LIBUSB_TRANSFER_ERROR: return "a transfer error";
    case LIBUSB_TRANSFER_TIMED_OUT: return "a timeout";
    case LIBUSB_TRANSFER_CANCELLED: return "a cancel";
    case LIBUSB_TRANSFER_STALL: return "a stall";
    case LIBUSB_TRANSFER_NO_DEVICE: return "no device";
    case LIBUSB_TRANSFER_OVERFLOW: return "an overflow";
    }
    return "an unknown status";
}

int32_t submitCode(int error) { return error == LIBUSB_ERROR_NO_DEVICE ? FtdiUnplugged : FtdiUsbFailed; }

}  // namespace

UsbLink::UsbLink(ftdi_context *ftdi, const ProbeOptions &options)
    : ftdi_(ftdi), options_(options), in_(ReadLimit + 512) {
    write_.usb = libusb_alloc_transfer(0);
    read_.usb = libusb_alloc_transfer(0);
}

UsbLink::~UsbLink() {
    // No transfer outlives an exchange, so both are idle here.
    libusb_free_transfer(write_.usb);
    libusb_free_transfer(read_.usb);
    // The pins go back to inputs; a device already gone refuses, which is fine.
    ftdi_set_bitmode(ftdi_, 0, BITMODE_RESET);
    ftdi_usb_close(ftdi_);
    ftdi_free(ftdi_);
}

int32_t UsbLink::submit(Flight &flight, unsigned char endpoint, unsigned char *buffer, std::size_t length,
                        std::string *what) {
    // The last argument, 0, turns off libusb's own timeout; exchange() watches progress instead.
    libusb_fill_bulk_transfer(flight.usb, ftdi_->usb_dev, endpoint, buffer, static_cast<int>(length), transferEnded,
                              &flight, 0);
    // Set ahead of the submit so that it cannot overwrite the callback's false, which would leave
    // the loop waiting. A refused submit gets no callback, so the flag is taken back by hand.
    flight.busy = true;
    const int error = libusb_submit_transfer(flight.usb);
    if (error == 0) return 0;
    flight.busy = false;
    *what = std::string("submitting a bulk ") + ((endpoint & LIBUSB_ENDPOINT_IN) ? "read" : "write") +
            " failed: " + libusb_error_name(error);
    if (error == LIBUSB_ERROR_NO_DEVICE) *what += " (the probe was unplugged)";
    return submitCode(error);
}

// Judges a transfer whose callback has run. Completed says nothing about length, so a short write
// is checked by the caller.
int32_t UsbLink::landed(const Flight &flight, const char *direction, std::string *what) const {
    const libusb_transfer_status status = flight.usb->status;
    if (status == LIBUSB_TRANSFER_COMPLETED) return 0;
    *what = std::string("the bulk ") + direction + " ended with " + statusName(status);
    if (status == LIBUSB_TRANSFER_NO_DEVICE) {
        *what += ": the probe was unplugged or reset during the run";
        return FtdiUnplugged;
    }
    return FtdiUsbFailed;
}

// Hands code back unchanged so that callers can return through it. A cancel only asks: the
// transfer ends when its callback runs, so events are pumped here for up to CancelWait.
int32_t UsbLink::settle(int32_t code) {
    for (Flight *flight : {&write_, &read_})
        if (flight->busy) libusb_cancel_transfer(flight->usb);
    const auto until = std::chrono::steady_clock::now() + CancelWait;
    while ((write_.busy || read_.busy) && std::chrono::steady_clock::now() < until) {
        timeval wait{0, EventWaitMs * 1000};
        libusb_handle_events_timeout_completed(ftdi_->usb_ctx, &wait, nullptr);
    }
    return code;
}

int32_t UsbLink::exchange(const uint8_t *commands, std::size_t size, std::size_t expected, std::vector<uint8_t> *reply,
                          std::string *what) {
    const std::size_t packet = ftdi_->max_packet_size;
    const auto moved = [&] {
        return std::to_string(size) + "-byte write, " + std::to_string(reply->size()) + " of " +
               std::to_string(expected) + " reply bytes in";
    };
    // Asks for whole packets, since a chip packet larger than the space left would end the read
    // with an overflow. With 512-byte packets 600 missing bytes request 1024. The limit is rounded
    // down to whole packets too.
    const auto readRest = [&] {
        const std::size_t length = std::min(packetBytesFor(expected - reply->size(), packet),
                                            ReadLimit / packet * packet);
        return submit(read_, ftdi_->out_ep, in_.data(), length, what);
    };
    // The read must be in flight during the write: a chip whose reply buffer is full stops taking
    // commands, and a long write would then never finish.
    bool writing = size > 0, reading = expected > 0;
    // libftdi names the endpoints from the chip's side: in_ep takes the
    // host's bytes in, out_ep gives the chip's bytes out.
    if (writing)
        if (int32_t code = submit(write_, ftdi_->in_ep, const_cast<uint8_t *>(commands), size, what)) return code;
    // The write may already be flying, so a failed read submit has to settle it; a failed write
    // submit above leaves nothing to cancel.
    if (reading)
        if (int32_t code = readRest()) return settle(code);
    const auto timeout = std::chrono::milliseconds(options_.progressTimeoutMs);
    auto lastMove = std::chrono::steady_clock::now();
    while (writing || reading) {
        sim::WireWatch *watch = options_.watch;
        if (watch != nullptr && watch->interrupted) {
            *what = "the run was interrupted (" + moved() + ")";
            return settle(FtdiInterrupted);
        }
        if (watch != nullptr && watch->pastDeadline()) {
            *what = "the run's deadline passed (" + moved() + ")";
            return settle(FtdiDeadlinePassed);
        }
        // lastMove advances when the write completes or a read brings data, so this measures
        // silence and not the length of the exchange.
        if (std::chrono::steady_clock::now() - lastMove > timeout) {
            *what = "no byte moved for " + std::to_string(options_.progressTimeoutMs) +
                    " ms (the progress timeout): " + moved();
            const std::size_t got = reply->size();
            // The end echo comes last, so a reply that is short yet ends with it lost bytes on the
            // way.
            if (got >= 2 && (*reply)[got - 2] == BadCommandEcho && (*reply)[got - 1] == EndMarker)
                *what += "; the reply already ends with the batch's end echo, so reply bytes were lost";
            return settle(FtdiTimedOut);
        }
        timeval wait{0, EventWaitMs * 1000};
        const int error = libusb_handle_events_timeout_completed(ftdi_->usb_ctx, &wait, nullptr);
        // An interrupted wait is no failure: the loop goes round and checks the watch again.
        if (error < 0 && error != LIBUSB_ERROR_INTERRUPTED) {
            *what = std::string("waiting for USB events failed: ") + libusb_error_name(error) + " (" + moved() + ")";
            return settle(FtdiUsbFailed);
        }
        if (writing && !write_.busy) {
            writing = false;
            if (int32_t code = landed(write_, "write", what)) return *what += " (" + moved() + ")", settle(code);
            if (static_cast<std::size_t>(write_.usb->actual_length) != size) {
                *what = "the bulk write took " + std::to_string(write_.usb->actual_length) + " of " +
                        std::to_string(size) + " bytes";
                return settle(FtdiUsbFailed);
            }
            lastMove = std::chrono::steady_clock::now();
        }
        if (reading && !read_.busy) {
            reading = false;
            if (int32_t code = landed(read_, "read", what)) return *what += " (" + moved() + ")", settle(code);
            // An idle chip still sends packets of status bytes alone. They complete a read but add
            // no data, so they must not count as progress.
            const std::size_t before = reply->size();
            appendPacketData(in_.data(), static_cast<std::size_t>(read_.usb->actual_length), packet, reply);
            if (reply->size() > before) lastMove = std::chrono::steady_clock::now();
            // Surplus bytes are kept in the reply, and CommandBatch::placeReply() then refuses its
            // size.
            if (reply->size() < expected) {
                if (int32_t code = readRest()) return settle(code);
                reading = true;
            }
        }
    }
    return 0;
}

}  // namespace morlo::ftdi
