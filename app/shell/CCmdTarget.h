// The command route: the frame hands each command id to its targets in turn.
#pragma once

// Something that handles commands: the view, the document and the application. The frame asks
// them in that order; the first that has a handler for the id runs it.
class CCmdTarget {
public:
    enum class Call { Query, Execute };

    virtual ~CCmdTarget() = default;
    // Query: true when a handler for `id` exists here and the command is enabled now.
    // Execute: runs the handler; true when there was one.
    virtual bool OnCmdMsg(int id, Call call) = 0;
};
