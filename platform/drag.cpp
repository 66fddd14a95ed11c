// Manual drag and window regions of the forms model.
#include <memory>

#include "platform/forms/backend.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/forms/units.h"
#include "platform/forms_internal.h"

namespace velto::platform {

namespace {

// The control being dragged; the life token tells when it was destroyed
// meanwhile, so a stale drag never reaches a freed control.
struct DragState {
  Control* source = nullptr;
  std::weak_ptr<int> life;
};

DragState& D() {
  static DragState state;
  return state;
}

}  // namespace

Control* DragSource() {
  DragState& d = D();
  if (d.source == nullptr || d.life.expired() || !d.source->IsLoaded()) {
    d.source = nullptr;
    return nullptr;
  }
  return d.source;
}

void Control::Drag(std::int16_t action) {
  DragState& d = D();
  if (action == vbBeginDrag) {
    d.source = this;
    d.life = LifeToken();
    return;
  }
  // vbEndDrag and vbCancelDrag both end this control's drag; the drop of an
  // ended drag is raised by the user's release (user_input), not here.
  if (d.source == this) d.source = nullptr;
}

void Form::SetWindowRegion(std::optional<Region> region) {
  region_ = region;
  if (IsLoaded()) Backend().PropertyChanged(*this, "WindowRegion");
}

bool Form::RegionContains(float x, float y) const {
  if (!region_) return true;
  const Region& r = *region_;
  const double w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  const double px = x / kTwipsPerPixel, py = y / kTwipsPerPixel;
  const double cx = r.left + w / 2, cy = r.top + h / 2;
  const double dx = (px - cx) / (w / 2), dy = (py - cy) / (h / 2);
  return dx * dx + dy * dy <= 1.0;
}

namespace forms_detail {

void DragResetForTest() { D() = DragState(); }

}  // namespace forms_detail

}  // namespace velto::platform
