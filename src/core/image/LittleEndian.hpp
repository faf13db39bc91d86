#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tessivor::image {

// Every multi-byte number of the image is stored least significant byte
// first, whatever the host does. All writes into the bank buffers go through
// this one writer; it never writes outside the buffer it was given (a write
// that would is a fault of the compiler itself and throws std::logic_error).
class LeWriter {
public:
    LeWriter(std::span<std::uint8_t> buffer, std::size_t position) : buf_(buffer), pos_(position) {}

    std::size_t position() const { return pos_; }

    void u8(std::uint32_t v) { put(v, 1); }
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void bytes(const void* data, std::size_t n) {
        need(n);
        if (n) std::memcpy(buf_.data() + pos_, data, n);
        pos_ += n;
    }
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void zeros(std::size_t n) {
        need(n);
        if (n) std::memset(buf_.data() + pos_, 0, n);
        pos_ += n;
    }

private:
    void need(std::size_t n) const {
        if (pos_ > buf_.size() || n > buf_.size() - pos_)
            throw std::logic_error("image write past the end of its buffer");
    }
    void put(std::uint32_t v, std::size_t width) {
        need(width);
        for (std::size_t i = 0; i < width; ++i) buf_[pos_ + i] = static_cast<std::uint8_t>(v >> (8 * i));
        pos_ += width;
    }

    std::span<std::uint8_t> buf_;
    std::size_t pos_;
};

} // namespace tessivor::image
