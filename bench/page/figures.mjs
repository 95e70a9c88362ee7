// Writing the page benchmarks' figures.
export { median } from "../../tests/e2e/page/harness.mjs";

export const ms = (x) => `${x.toFixed(1)} ms`;
