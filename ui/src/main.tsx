import { createRoot } from "react-dom/client";
import "./styles.css";

function App() {
  return <div className="app-loading">Phorvex</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
