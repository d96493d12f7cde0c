// The libusb stand-in's transfers, synchronous and asynchronous, and its event handling (libusb_standin.h).
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "libusb_standin.h"

using morlo::ftdisim::UsbRequest;
using morlo::ftdisim::UsbTransferType;
using namespace morlo::ftdisim::standin;

namespace {

// Steps back from the transfer to the TransferBox that holds it, so it works only on a transfer
// that libusb_alloc_transfer() made here. For one allocated in another way the result points at
// foreign memory.
TransferBox *boxOf(libusb_transfer *transfer) {
    return reinterpret_cast<TransferBox *>(reinterpret_cast<char *>(transfer) - offsetof(TransferBox, transfer));
}

// The request of a transfer buffer: a control transfer's setup packet leads its buffer.
UsbRequest requestOf(const libusb_transfer *transfer, uint64_t urbId) {
    // A bulk transfer keeps the type a new UsbRequest starts with; only a control transfer sets
    // it.
    UsbRequest request;
    request.urbId = urbId;
    request.endpoint = transfer->endpoint;
    request.length = transfer->length;
    request.data = transfer->buffer;
    if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL) {
        request.type = UsbTransferType::Control;
        request.setup = transfer->buffer;
        request.data = transfer->buffer + LIBUSB_CONTROL_SETUP_SIZE;
        // A control transfer of length 26 carries 8 setup bytes and 18 of data.
        // libusb_submit_transfer() refuses a length below 8, which keeps this from going negative.
        request.length = transfer->length - LIBUSB_CONTROL_SETUP_SIZE;
    }
    return request;
}

// The end of a transfer's timeout (0: the longest wait the stand-in allows).
std::chrono::steady_clock::time_point deadlineOf(unsigned int timeoutMs) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs != 0 ? timeoutMs : 60000);
}

// Zero and byte counts both mean completed; a negative code without a case of its own becomes the
// general error. Cancellation does not pass through here, serve() sets that status itself.
libusb_transfer_status statusOf(int result) {
    switch (result) {
    case LIBUSB_ERROR_TIMEOUT: return LIBUSB_TRANSFER_TIMED_OUT;
    case LIBUSB_ERROR_NO_DEVICE: return LIBUSB_TRANSFER_NO_DEVICE;
    case LIBUSB_ERROR_PIPE: return LIBUSB_TRANSFER_STALL;
    case LIBUSB_ERROR_OVERFLOW: return LIBUSB_TRANSFER_OVERFLOW;
    default: return result < 0 ? LIBUSB_TRANSFER_ERROR : LIBUSB_TRANSFER_COMPLETED;
    }
}

// The direction is the top bit of the endpoint address: 0x02 is OUT, 0x81 is IN. The type test
// keeps out control transfers, whose endpoint 0 has no IN bit either.
bool isBulkOut(const libusb_transfer *transfer) {
    return transfer->type == LIBUSB_TRANSFER_TYPE_BULK && (transfer->endpoint & LIBUSB_ENDPOINT_IN) == 0;
}

// Serves a transfer in flight: false when it stays in flight (a bulk OUT the
// chip had no room for), true when it completed and its callback ran.
bool serve(TransferBox *box) {
    libusb_transfer *transfer = &box->transfer;
    const std::size_t chip = transfer->dev_handle->device->chip;
    const UsbRequest request = requestOf(transfer, box->urbId);
    // Cancellation is looked at before any data moves. Bytes the chip took in earlier passes stay
    // taken, and actual_length reports them.
    if (box->cancelled) {
        box->pending = false;
        bus()->cancelled(chip, request);
        transfer->status = LIBUSB_TRANSFER_CANCELLED;
        transfer->actual_length = static_cast<int>(box->outDone);
    } else {
        int result;
        if (isBulkOut(transfer)) {
            // The offer says how many bytes went before, so a long write goes on where the last
            // pass stopped. The result is the number newly taken, or a negative error.
            result = bus()->offer(chip, request, box->outDone);
            if (result >= 0) {
                box->outDone += static_cast<std::size_t>(result);
                // The clock is read after the offer, so a late transfer still gets one try, and a
                // write that completes on that try counts as completed and not as timed out.
                const bool late = std::chrono::steady_clock::now().time_since_epoch().count() >= box->deadlineTicks;
                if (box->outDone == static_cast<std::size_t>(request.length))
                    result = request.length;
                else if (late)
                    result = LIBUSB_ERROR_TIMEOUT;
                else
                    return false;
            }
            // Reached once the write is complete, timed out or failed. A write that stays in
            // flight has returned above and keeps its request open under the same urbId.
            bus()->finish(chip, request, result);
        } else {
            result = bus()->complete(chip, request);
        }
        // Cleared before the callback runs, so that the callback can submit the same transfer
        // again; libusb_submit_transfer() answers busy while it is set.
        box->pending = false;
        transfer->status = statusOf(result);
        // A write of 512 bytes that times out after 300 were taken reports 300. For other
        // transfers outDone is 0, so an error reports no bytes.
        transfer->actual_length = result > 0 ? result : static_cast<int>(box->outDone);
        // Here request.length is the data length alone, so the setup packet of a control transfer
        // does not count as missing data.
        if ((transfer->flags & LIBUSB_TRANSFER_SHORT_NOT_OK) && result >= 0 && result < request.length)
            transfer->status = LIBUSB_TRANSFER_ERROR;
    }
    // Read before the callback, which may free the transfer and with it this field.
    const uint8_t flags = transfer->flags;
    if (transfer->callback != nullptr) transfer->callback(transfer);
    if (flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
    if (flags & LIBUSB_TRANSFER_FREE_TRANSFER) libusb_free_transfer(transfer);
    return true;
}

// Makes one pass over the context's pending transfers and returns; the timeout matters only when
// there are none. Callbacks run with the lock held, and it is recursive, so they can submit and
// cancel from the same thread.
int handleEvents(libusb_context *context, const timeval *timeout, int *completed) {
    std::unique_lock<std::recursive_mutex> guard(lock());
    context = contextOr(context);
    if (context == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    if (completed != nullptr && *completed) return 0;
    if (context->pending.empty()) {
        // Nothing can complete: wait a little of the time given, as for an event that does not come.
        guard.unlock();
        // At most 1000 microseconds: a timeout of 5 ms sleeps 1000, one of 300 microseconds sleeps
        // 300. The lock is given up first so that other threads can submit during the sleep.
        const long micros = timeout == nullptr ? 1000
                                               : std::min<long>(1000, timeout->tv_sec * 1000000 + timeout->tv_usec);
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
        return 0;
    }
    std::vector<TransferBox *> batch;
    // Callbacks may submit during the pass, which appends to context->pending. Taking the list
    // away first keeps this loop's iterators valid and leaves new transfers for the next call.
    batch.swap(context->pending);
    // Writes and control transfers go before bulk reads, so a read submitted ahead of its command
    // still finds the reply in the same pass. The partition is stable because writes to one
    // endpoint must keep their order.
    std::stable_partition(batch.begin(), batch.end(), [](const TransferBox *box) {
        return (box->transfer.endpoint & LIBUSB_ENDPOINT_IN) == 0 || box->transfer.type == LIBUSB_TRANSFER_TYPE_CONTROL;
    });
    // A write still in flight keeps its place, and the writes behind it to its endpoint wait.
    std::vector<TransferBox *> waiting;
    std::vector<unsigned char> heldEndpoints;
    for (TransferBox *box : batch) {
        const unsigned char endpoint = box->transfer.endpoint;
        // A cancelled transfer ends at once, wherever it waits.
        const bool held = !box->cancelled && isBulkOut(&box->transfer) &&
                          std::find(heldEndpoints.begin(), heldEndpoints.end(), endpoint) != heldEndpoints.end();
        // A held write is not offered at all. With two writes to 0x02 and one to 0x04, a first
        // write that finds no room holds back the second, while the one to 0x04 is still served.
        if (held || !serve(box)) {
            waiting.push_back(box);
            if (isBulkOut(&box->transfer)) heldEndpoints.push_back(endpoint);
        }
    }
    // Put in front of what callbacks submitted meanwhile, so older writes stay ahead of newer
    // ones.
    context->pending.insert(context->pending.begin(), waiting.begin(), waiting.end());
    return 0;
}

}  // namespace

extern "C" {

// Completes within the call and ignores the timeout. The result is that of the bus: the bytes
// moved, or a negative error.
int libusb_control_transfer(libusb_device_handle *handle, uint8_t requestType, uint8_t request, uint16_t value,
                            uint16_t index, unsigned char *data, uint16_t length, unsigned int) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    // The 16-bit fields go low byte first, as USB lays out a setup packet: value 0x020B becomes
    // 0x0B, 0x02.
    const uint8_t setup[LIBUSB_CONTROL_SETUP_SIZE] = {requestType,
                                                      request,
                                                      static_cast<uint8_t>(value),
                                                      static_cast<uint8_t>(value >> 8),
                                                      static_cast<uint8_t>(index),
                                                      static_cast<uint8_t>(index >> 8),
                                                      static_cast<uint8_t>(length),
                                                      static_cast<uint8_t>(length >> 8)};
    UsbRequest usb;
    usb.urbId = bus()->nextUrbId();
    usb.type = UsbTransferType::Control;
    // Endpoint 0 with just the direction bit: request type 0xC0 gives 0x80, 0x40 gives 0.
    usb.endpoint = requestType & LIBUSB_ENDPOINT_IN;
    usb.setup = setup;
    usb.data = data;
    usb.length = length;
    bus()->submit(handle->device->chip, usb);
    return bus()->complete(handle->device->chip, usb);
}

// Returns 0 or an error and hands the byte count back through transferred, also after a failure. A
// read completes at once; only a write uses the timeout.
int libusb_bulk_transfer(libusb_device_handle *handle, unsigned char endpoint, unsigned char *data, int length,
                         int *transferred, unsigned int timeout) {
    std::unique_lock<std::recursive_mutex> guard(lock());
    const std::size_t chip = handle->device->chip;
    UsbRequest usb;
    usb.urbId = bus()->nextUrbId();
    usb.endpoint = endpoint;
    usb.data = data;
    usb.length = length;
    bus()->submit(chip, usb);
    int result = 0;
    std::size_t done = 0;
    if (endpoint & LIBUSB_ENDPOINT_IN) {
        result = bus()->complete(chip, usb);
        done = result > 0 ? static_cast<std::size_t>(result) : 0;
    } else {
        // Wait for room as long as the timeout allows, letting other threads read meanwhile.
        const auto deadline = deadlineOf(timeout);
        for (;;) {
            result = bus()->offer(chip, usb, done);
            if (result < 0) break;
            done += static_cast<std::size_t>(result);
            if (done == static_cast<std::size_t>(length)) {
                result = length;
                break;
            }
            // Checked after an offer, so even the shortest timeout makes one attempt.
            if (std::chrono::steady_clock::now() >= deadline) {
                result = LIBUSB_ERROR_TIMEOUT;
                break;
            }
            // The chip may have no room until another thread reads its replies, and that thread
            // needs this lock. Sleeping with it held would leave the write waiting for its
            // timeout.
            guard.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            guard.lock();
        }
        // Closes the submitted request however the loop ended: complete, timed out or refused.
        bus()->finish(chip, usb, result);
    }
    if (transferred != nullptr) *transferred = static_cast<int>(done);
    return result < 0 ? result : 0;
}

// The memory is zeroed and no constructor runs, so each member of TransferBox must be valid as
// zero bytes. A new transfer is therefore not pending and has no callback or flags. The packet
// descriptors take the room behind the box.
libusb_transfer *libusb_alloc_transfer(int isoPackets) {
    if (isoPackets < 0) return nullptr;
    const std::size_t size = sizeof(TransferBox) +
                             static_cast<std::size_t>(isoPackets) * sizeof(libusb_iso_packet_descriptor);
    auto *box = static_cast<TransferBox *>(std::calloc(1, size));
    if (box == nullptr) return nullptr;
    box->transfer.num_iso_packets = isoPackets;
    return &box->transfer;
}

void libusb_free_transfer(libusb_transfer *transfer) {
    if (transfer == nullptr) return;
    if (transfer->flags & LIBUSB_TRANSFER_FREE_BUFFER) std::free(transfer->buffer);
    // The allocation starts at the box, not at the transfer the caller holds.
    std::free(boxOf(transfer));
}

// All checks come before the first change, so a refused transfer stays as it was and can be
// corrected and submitted again.
int libusb_submit_transfer(libusb_transfer *transfer) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    TransferBox *box = boxOf(transfer);
    if (box->pending) return LIBUSB_ERROR_BUSY;
    libusb_device_handle *handle = transfer->dev_handle;
    if (handle == nullptr) return LIBUSB_ERROR_INVALID_PARAM;
    if (gone(handle)) return LIBUSB_ERROR_NO_DEVICE;
    if (transfer->type != LIBUSB_TRANSFER_TYPE_BULK && transfer->type != LIBUSB_TRANSFER_TYPE_CONTROL)
        return LIBUSB_ERROR_NOT_SUPPORTED;
    if (transfer->type == LIBUSB_TRANSFER_TYPE_CONTROL &&
        transfer->length < static_cast<int>(LIBUSB_CONTROL_SETUP_SIZE))
        return LIBUSB_ERROR_INVALID_PARAM;
    box->pending = true;
    box->cancelled = false;
    box->outDone = 0;
    // Kept as a plain count of steady clock ticks, the unit serve() compares it with.
    box->deadlineTicks = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             deadlineOf(transfer->timeout).time_since_epoch())
                             .count();
    // Stored in the box because serve() builds the request anew on each pass and must name the
    // same one.
    box->urbId = bus()->nextUrbId();
    bus()->submit(handle->device->chip, requestOf(transfer, box->urbId));
    handle->device->context->pending.push_back(box);
    return 0;
}

// Only marks the transfer. Its callback comes with the cancelled status from a later event pass,
// so the caller must go on handling events before freeing it. A second cancel finds nothing to do.
int libusb_cancel_transfer(libusb_transfer *transfer) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    TransferBox *box = boxOf(transfer);
    if (!box->pending || box->cancelled) return LIBUSB_ERROR_NOT_FOUND;
    box->cancelled = true;
    return 0;
}

int libusb_handle_events_timeout_completed(libusb_context *context, struct timeval *timeout, int *completed) {
    return handleEvents(context, timeout, completed);
}

int libusb_handle_events_timeout(libusb_context *context, struct timeval *timeout) {
    return handleEvents(context, timeout, nullptr);
}

int libusb_handle_events_completed(libusb_context *context, int *completed) {
    // Without a timeout an idle call sleeps 1000 microseconds, so a caller waiting for completed
    // has to loop.
    return handleEvents(context, nullptr, completed);
}

}  // extern "C"
