#pragma once
// Components: named, tagged objects with an owner that frees them, free
// notifications, weak references and private messages.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/io/types.h"

namespace plat {

class Component;

// Weak reference to a component: empty once the component is destroyed, so
// that messages naming a control never dangle.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* c);  // NOLINT: implicit from a pointer, as the messages take them
  T* get() const { return token_ && *token_ ? static_cast<T*>(*token_) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::shared_ptr<Component*> token_;
};

// A posted or sent private message. Ids below 0x10000 are kept as the
// system's own numbers; the platform's own ids lie above.
struct Message {
  uint32_t id = 0;
  intptr_t w = 0;
  intptr_t l = 0;
  Ref<Component> wCtl, lCtl;
  intptr_t result = 0;
};

enum : uint32_t {
  WM_USER = 0x0400,
  kMsgNextDlgCtl = 0x10001,  // w: 0 next, 1 previous; or wCtl with l = 1
  kMsgCancelMode = 0x10002,
};

enum class Operation { Insert, Remove };

class Component {
 public:
  explicit Component(Component* owner = nullptr);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  Component* owner() const { return owner_; }
  // Owned components in creation order (the "component order").
  const std::vector<Component*>& components() const { return components_; }
  // The first owned component with this tag, in component order.
  Component* findComponentByTag(int tag) const;
  Component* findComponent(const std::string& name) const;

  // `other` is told (notification with Remove) when this component goes.
  void addFreeNotification(Component* other);
  void removeFreeNotification(Component* other);
  virtual void notification(Component* component, Operation op) {}

  // Posted and sent private messages arrive here.
  virtual void onMessage(Message& m) {}

  // For Ref<T>: a token that is cleared when the component is destroyed.
  const std::shared_ptr<Component*>& lifeToken() const { return life_; }

 protected:
  // Frees every owned component, last created first. Controls call it
  // before their window goes, so children never outlive their windows.
  void destroyComponents();

 private:
  void insertComponent(Component* c);
  void removeComponent(Component* c);

  std::string name_;
  int tag_ = 0;
  Component* owner_ = nullptr;
  std::vector<Component*> components_;
  std::vector<Component*> freeNotifies_;
  std::shared_ptr<Component*> life_;
};

template <class T>
Ref<T>::Ref(T* c) : token_(c ? c->lifeToken() : nullptr) {}

}  // namespace plat
