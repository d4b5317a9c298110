// Whether a key is held down, as the instrument's own window sees it.
#pragma once

namespace toolkit {

class KeyState {
public:
    virtual ~KeyState() = default;
    // VIRTUALKEY: the classic key codes; a letter is its upper-case ASCII code.
    virtual bool KeyDown(int virtualKey) const = 0;
};

}  // namespace toolkit
