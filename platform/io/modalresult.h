#pragma once
// How a modal form or message box ended.

namespace plat {

enum class ModalResult { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

}  // namespace plat
