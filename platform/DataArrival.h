// DataArrival: told by the connection that a block of host data is waiting.
// The main window (TForm1) implements it and hands the block to the engine.
#pragma once

class DataArrival {
public:
    virtual ~DataArrival() = default;

    // A block of host data is waiting in the connection's received buffer.
    virtual void dataArrived() = 0;
};
