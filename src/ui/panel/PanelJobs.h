#pragma once
// A titled card of jobs, four rows at first and up to eight once expanded through its footer.
// The jobs are given by whoever places the list (already sorted and filtered); the times in
// the rows are read afresh at each `refresh`. A finished job's folder button shows its output
// file in the file manager.

#include "ui/panel/PanelCollapsible.h"
#include "ui/panel/model/PanelJobsModel.h"

#include <vector>

class PanelJobRow;
class PanelTextButton;
class QVBoxLayout;

class PanelJobs : public PanelCollapsible {
    Q_OBJECT
public:
    explicit PanelJobs(const QString& title, QWidget* parent = nullptr);

    void setJobs(const std::vector<Job>& jobs);
    const std::vector<Job>& jobs() const { return jobs_; }
    bool showAll() const { return showAll_; }
    void setShowAll(bool showAll);
    // Makes the view model again from the jobs at the current time.
    void refresh();

    void setModel(const PanelJobsModel& model);
    const PanelJobsModel& model() const { return view_; }

    const std::vector<PanelJobRow*>& rows() const { return rows_; }
    PanelTextButton* footer() const { return footer_; }

    // Shows a job's output file in the file manager (only an absolute path to an existing file).
    static void reveal(const QString& path);

private:
    QString title_;
    std::vector<Job> jobs_;
    bool showAll_ = false;
    PanelJobsModel view_;
    bool built_ = false;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
    std::vector<PanelJobRow*> rows_;
    PanelTextButton* footer_ = nullptr;
};
