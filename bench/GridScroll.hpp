#pragma once
// The scrolling measure shared by the table editors' benchmarks: each step
// moves the grid by one page (wrapping at the end) and repaints its
// viewport at once.
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

inline void scrollAndRepaint(benchmark::State& state, QAbstractScrollArea* grid) {
    QScrollBar* bar = grid->verticalScrollBar();
    QWidget* viewport = grid->viewport();
    for (auto _ : state) {
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        viewport->repaint();
    }
    state.counters["rows_shown"] = bar->pageStep();
}
