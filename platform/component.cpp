/*
 * Keeps the ownership tree and the free notifications between components and takes both apart on
 * destruction. The destructor empties the life token first, so weak references read null, then
 * tells its partners, frees what it owns and leaves its owner.
 */
#include "platform/component.h"

#include <algorithm>

namespace plat {

Component::Component(Component* owner) : life_(std::make_shared<Component*>(this)) {
  if (owner) owner->insertComponent(this);
}

Component::~Component() {
  *life_ = nullptr;
  // Copy: a notified component may remove itself from the list.
  std::vector<Component*> notifies = freeNotifies_;
  for (Component* c : notifies) {
    // The link is cut on both sides before the call, so the partner no longer lists a dying
    // component.
    c->removeFreeNotification(this);
    c->notification(this, Operation::Remove);
  }
  destroyComponents();
  if (owner_) owner_->removeComponent(this);
}

void Component::destroyComponents() {
  while (!components_.empty()) {
    Component* c = components_.back();
    // Taken off the list first: the child's destructor then finds no owner and does not come back
    // here to remove itself.
    removeComponent(c);
    delete c;
  }
}

void Component::insertComponent(Component* c) {
  components_.push_back(c);
  c->owner_ = this;
}

void Component::removeComponent(Component* c) {
  auto it = std::find(components_.begin(), components_.end(), c);
  if (it != components_.end()) components_.erase(it);
  c->owner_ = nullptr;
}

Component* Component::findComponentByTag(int tag) const {
  for (Component* c : components_)
    if (c->tag() == tag) return c;
  return nullptr;
}

Component* Component::findComponent(const std::string& name) const {
  for (Component* c : components_)
    if (c->name() == name) return c;
  return nullptr;
}

void Component::addFreeNotification(Component* other) {
  if (!other || other == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
    freeNotifies_.push_back(other);
    // Links are mutual; the entry is pushed before this call, so the call back finds it and the
    // recursion ends.
    other->addFreeNotification(this);
  }
}

void Component::removeFreeNotification(Component* other) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), other);
  if (it != freeNotifies_.end()) {
    freeNotifies_.erase(it);
    other->removeFreeNotification(this);
  }
}

}  // namespace plat
