#include "TessorixProcessor.h"

void TessorixProcessor::handleAsyncUpdate()
{
}
