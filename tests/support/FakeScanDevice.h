#pragma once
// A scanner made of descriptors and bytes a test (or the fuzzer) chooses:
// option 0 counts the options, values are kept per option, a scan hands out
// the given frames.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "acquire/scan/ScanDevice.h"

class FakeScanDevice : public ScanDevice {
public:
  struct Option {
    SANE_Option_Descriptor d{};
    std::vector<SANE_Word> value;  // at least d.size bytes
    SANE_Int setInfo = 0;          // answered to a SET_VALUE
  };
  struct Frame {
    SANE_Parameters params{};
    std::vector<SANE_Byte> data;
    SANE_Status endStatus = SANE_STATUS_EOF;
  };
  std::vector<Option> options;  // index 0 is made by the device
  std::deque<Frame> frames;
  int countClaimed = -1;  // what option 0 says; -1: the true number

  const SANE_Option_Descriptor *Descriptor(int index) override {
    if (index == 0) {
      count_.name = "";
      count_.type = SANE_TYPE_INT;
      count_.size = sizeof(SANE_Word);
      count_.cap = SANE_CAP_SOFT_DETECT;
      return &count_;
    }
    if (index < 0 || size_t(index) > options.size()) return nullptr;
    return &options[size_t(index) - 1].d;
  }
  SANE_Status Control(int index, SANE_Action action, void *value, SANE_Int *info) override {
    if (info) *info = 0;
    if (index == 0 && action == SANE_ACTION_GET_VALUE) {
      const SANE_Int n = countClaimed >= 0 ? countClaimed : SANE_Int(options.size() + 1);
      std::memcpy(value, &n, sizeof n);
      return SANE_STATUS_GOOD;
    }
    if (index < 1 || size_t(index) > options.size()) return SANE_STATUS_INVAL;
    Option &o = options[size_t(index) - 1];
    const size_t bytes = std::min(size_t(std::max(o.d.size, 0)), o.value.size() * sizeof(SANE_Word));
    if (action == SANE_ACTION_GET_VALUE) {
      if (value) std::memcpy(value, o.value.data(), bytes);
    } else if (action == SANE_ACTION_SET_VALUE) {
      if (value) std::memcpy(o.value.data(), value, bytes);
      if (info) *info = o.setInfo;
      ++sets;
    } else {
      ++autos;
    }
    return SANE_STATUS_GOOD;
  }
  SANE_Status Parameters(SANE_Parameters *p) override {
    if (frames.empty()) return SANE_STATUS_INVAL;
    *p = frames.front().params;
    return SANE_STATUS_GOOD;
  }
  SANE_Status Start() override {
    if (started_) frames.pop_front();
    started_ = true;
    at_ = 0;
    return frames.empty() ? SANE_STATUS_NO_DOCS : SANE_STATUS_GOOD;
  }
  SANE_Status Read(SANE_Byte *data, SANE_Int max, SANE_Int *len) override {
    *len = 0;
    if (frames.empty()) return SANE_STATUS_INVAL;
    Frame &f = frames.front();
    if (at_ >= f.data.size()) return f.endStatus;
    const size_t n = std::min(size_t(max), f.data.size() - at_);
    std::memcpy(data, f.data.data() + at_, n);
    at_ += n;
    *len = SANE_Int(n);
    return SANE_STATUS_GOOD;
  }
  void Cancel() override { started_ = false; }

  // An option of the given kind (any number, also one SANE does not name);
  // strings and lists are kept by the device.
  Option &Add(const char *title, int type, SANE_Int size, SANE_Int cap) {
    Option o;
    o.d.name = Keep(title);
    o.d.title = o.d.name;
    std::memcpy(&o.d.type, &type, sizeof type);
    o.d.size = size;
    o.d.cap = cap;
    o.value.assign(size_t(std::clamp(size, 0, 1 << 16)) / sizeof(SANE_Word) + 1, 0);
    options.push_back(o);
    return options.back();
  }
  const char *Keep(const std::string &s) { return strings_.emplace_back(s).c_str(); }
  std::deque<std::string> strings_;
  std::deque<std::vector<SANE_Word>> words_;
  std::deque<SANE_Range> ranges_;
  std::deque<std::vector<const char *>> lists_;
  int sets = 0, autos = 0;

private:
  SANE_Option_Descriptor count_{};
  size_t at_ = 0;
  bool started_ = false;
};
