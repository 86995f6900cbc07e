#pragma once
// The front end in the browser: the page's canvas, keys and speaker, and the browser's clock.
// The program's code runs unchanged; its key waits, sleeps and long stretches without a wait
// hand control back to the page (Asyncify), which paints and takes keys meanwhile.
namespace tambrix {

// Attaches the front end and the clock to the PC.
void web_start();

}  // namespace tambrix
