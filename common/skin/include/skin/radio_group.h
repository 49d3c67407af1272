#pragma once
// A group of toggle buttons of which one is selected.

#include <vector>

template <class Button> class radio_group {
public:
    // 0: the group checks and clears its buttons; otherwise it only tracks the selection.
    explicit radio_group(int mode = 0) : mode_(mode) {}
    virtual ~radio_group() = default;

    bool add(Button* button) {
        buttons_.push_back(button);
        return true;
    }

    // Clears the selected button, then selects `button` (checking it when asked); a button outside
    // the group leaves the index as it was.
    bool select(Button* button, bool check) {
        if (selected_ >= 0 && mode_ == 0)
            buttons_[static_cast<std::size_t>(selected_)]->set_checked(0);
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i] == button) {
                selected_ = static_cast<int>(i);
                if (check && mode_ == 0)
                    button->set_checked(1);
            }
        }
        return true;
    }

    int selected() const { return selected_; }
    int mode() const { return mode_; }
    const std::vector<Button*>& buttons() const { return buttons_; }

private:
    int mode_;
    int selected_ = -1;
    std::vector<Button*> buttons_;
};
