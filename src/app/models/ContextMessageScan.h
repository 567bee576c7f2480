#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// One pass over a broker body, without building a document: the fields that tell which order
// a context update belongs to, and only for a body that RabbitMessage::fromJsonBytes reads
// without an error. The worker thread runs it on every message that waits, so that a waiting
// context can be left out in favour of a newer one of the same order; a body that would fail
// the full read (not JSON, too deep, a field of the wrong type, a decimal that is no number,
// an unknown rounding rule, a time stamp that is no date-time) gets nothing, so the listener
// reads it and counts its decode error as it always did.
//
// It errs one way only: whatever it is not sure the full read takes (an escaped key, a
// repeated field, a control character or a lone surrogate in a text, a number out of range,
// a text of more than kMaxBytes) gets nothing and is read in full by the listener.
class ContextMessageScan
{
public:
    // Bodies above this are refused by the listener before any read.
    static constexpr qsizetype kMaxBytes = 1024 * 1024;
    // The full read refuses deeper nesting (JsonLimits::kMaxDepth).
    static constexpr int kMaxDepth = 64;

    // A "create_task" message carrying "gs_update_context" with a created_at time stamp. The
    // texts are the body's own bytes between the quotes (escapes left as they are: equal
    // bytes are equal texts, which is all a group needs); absent or null ones are empty.
    struct Envelope
    {
        QByteArray terminalId; // data.terminal_id: the addressee
        QByteArray componentKey; // data.component_key
        QByteArray contextTerminalId; // data.payload.terminalId: the originating terminal
        QByteArray orderId; // data.payload.order.id
        qint64 createdAtMicros = 0; // data.created_at
    };

    static std::optional<Envelope> scan(QByteArrayView body);
};
