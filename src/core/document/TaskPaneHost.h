#pragma once

namespace brimfold {

// The five task buttons, by command id.
enum class TaskButton { ChooseTheme = 1036, AddImages = 1034, ChangeText = 1041, UploadToWeb = 1042, UsePage = 1044 };
// The step icons beside the task buttons: idle and current.
enum class StepIcon { Idle = 119, Current = 135 };
// The task pane's bars of tools, one shown at a time.
enum class TaskBar { Template, Image, Edit, Upload, Share };

// What the document needs of the task pane.
class TaskPaneHost {
public:
  virtual ~TaskPaneHost() = default;
  virtual bool IsChecked(TaskButton button) const = 0;
  virtual void SetChecked(TaskButton button, bool checked) = 0;
  virtual void SetStepIcon(TaskButton button, StepIcon icon) = 0;
  virtual void ShowBar(TaskBar bar) = 0;
  // Enables or disables the pane's controls (left alone while the page view previews).
  virtual void EnableControls(bool enable) = 0;
  virtual void RecomputeEstimate() = 0;
  // Checks "Choose theme" and runs its handler: the page view comes back into
  // the lower pane (the document gets it through SetPageHost) and loads its page.
  virtual void ChooseTheme() = 0;
};

} // namespace brimfold
