// A register whose new value reaches the samples only one output period after
// its write, as the device's filters settle: the sample in the making keeps
// the old one. Plain data: a shared bus keeps it as it is.
#pragma once

#include <array>
#include <cstdint>

namespace halvik::sim {

class SettlingRegister {
public:
    // The value a sample made at `made_ns` is made with.
    uint8_t at(int64_t made_ns) const {
        uint8_t value = settled_;
        for (int i = 0; i < count_; ++i) {
            if (from_ns_[static_cast<size_t>(i)] <= made_ns) {
                value = values_[static_cast<size_t>(i)];
            }
        }
        return value;
    }

    // Written at `now_ns`, reaching the samples made from `from_ns` on.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): value, then when written, then when it acts
    void write(uint8_t value, int64_t now_ns, int64_t from_ns) {
        // What reached the samples by now reaches every later one.
        while (count_ > 0 && from_ns_[0] <= now_ns) {
            fold_oldest();
        }
        // At a faster rate a later write can settle before an earlier one would have.
        while (count_ > 0 && from_ns_[static_cast<size_t>(count_ - 1)] >= from_ns) {
            --count_;
        }
        if (count_ == DEPTH) {
            fold_oldest();
        }
        from_ns_[static_cast<size_t>(count_)] = from_ns;
        values_[static_cast<size_t>(count_)] = value;
        ++count_;
    }

private:
    static constexpr int DEPTH = 4;

    void fold_oldest() {
        settled_ = values_[0];
        for (int i = 1; i < count_; ++i) {
            from_ns_[static_cast<size_t>(i - 1)] = from_ns_[static_cast<size_t>(i)];
            values_[static_cast<size_t>(i - 1)] = values_[static_cast<size_t>(i)];
        }
        --count_;
    }

    uint8_t settled_ = 0;
    int count_ = 0;
    std::array<int64_t, DEPTH> from_ns_{};
    std::array<uint8_t, DEPTH> values_{};
};

}  // namespace halvik::sim
